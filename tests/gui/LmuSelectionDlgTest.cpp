/*
 * Tests LmuSelectionDlg, which lists units as Name, Address and Description rows, enables Ok only
 * while a row is selected, accepts on Ok or double-click and shows a note instead when given no
 * units. They also test lmuChooser, whose HaldeChooser runs the dialog through a supplied runner
 * and, as the tests expect, writes the index only when the dialog is accepted. The fixture's
 * runner replaces exec(): it opens the dialog, selects a row, clicks a button and records the
 * parent and thread it ran on.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
#include <atomic>
#include <thread>

#include "DialogTestSupport.h"
#include "gui/LmuSelectionDlg.h"

namespace orvento::gui {
namespace {

// Tests compare row n with kUnits[n], so the dialog must keep this order.
const std::vector<link::HaldeUnit> kUnits = {
    {"north", "10.0.0.1:7", "North mast"},
    {"south", "10.0.0.2:7", "South mast"},
    {"depot", "serial:/dev/ttyUSB0", "Unit on the bench"},
};

// Looks the list up by object name and returns null if it is absent; ShowsOneRowPerUnit asserts
// non-null before other tests dereference it.
QTreeWidget* unitList(const QDialog& dialog) {
    return dialog.findChild<QTreeWidget*>(QStringLiteral("unitList"));
}

void select(const QDialog& dialog, int row) {
    QTreeWidget* list = unitList(dialog);
    // Making a row current also selects it, which is what enables Ok.
    list->setCurrentItem(list->topLevelItem(row));
}

void clickOk(const QDialog& dialog) {
    QTest::mouseClick(test::dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
}

TEST(LmuSelectionDlg, ShowsOneRowPerUnit) {
    LmuSelectionDlg dialog(kUnits);
    dialog.open();
    EXPECT_EQ(dialog.windowTitle(), "Select LMU");
    QTreeWidget* list = unitList(dialog);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->headerItem()->text(0), "Name");
    EXPECT_EQ(list->headerItem()->text(1), "Address");
    EXPECT_EQ(list->headerItem()->text(2), "Description");
    for (int row = 0; row < 3; ++row) {
        const auto& unit = kUnits[static_cast<std::size_t>(row)];
        EXPECT_EQ(list->topLevelItem(row)->text(0).toStdString(), unit.name);
        EXPECT_EQ(list->topLevelItem(row)->text(1).toStdString(), unit.address);
        EXPECT_EQ(list->topLevelItem(row)->text(2).toStdString(), unit.description);
    }
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("noUnitsNote")), nullptr);
}

TEST(LmuSelectionDlg, OkOnlyWhileARowIsSelected) {
    LmuSelectionDlg dialog(kUnits);
    dialog.open();
    QAbstractButton* ok = test::dialogButton(dialog, QDialogButtonBox::Ok);
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(dialog.chosen(), std::nullopt);
    select(dialog, 1);
    EXPECT_TRUE(ok->isEnabled());
    unitList(dialog)->clearSelection();
    EXPECT_FALSE(ok->isEnabled());
    // Return without a selection does not accept.
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
}

TEST(LmuSelectionDlg, OkGivesTheSelectedIndex) {
    LmuSelectionDlg dialog(kUnits);
    dialog.open();
    select(dialog, 1);
    clickOk(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.chosen(), 1u);
}

TEST(LmuSelectionDlg, DoubleClickAccepts) {
    LmuSelectionDlg dialog(kUnits);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTreeWidget* list = unitList(dialog);
    // Row 2's rectangle in viewport coordinates; the clicks below target its centre, so the dialog
    // must be exposed first.
    const QRect row = list->visualItemRect(list->topLevelItem(2));
    // The single click selects row 2 before the double click accepts it and hides the dialog.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.chosen(), 2u);
}

TEST(LmuSelectionDlg, NoUnitsShowsANoteAndNoOk) {
    LmuSelectionDlg dialog({});
    dialog.open();
    const auto* note = dialog.findChild<QLabel*>(QStringLiteral("noUnitsNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), "The Halde service offers no units.");
    EXPECT_FALSE(test::dialogButton(dialog, QDialogButtonBox::Ok)->isEnabled());
    EXPECT_EQ(unitList(dialog)->topLevelItemCount(), 0);
}

// The chooser run through a runner that does what a user would, instead of exec().
class LmuChooserTest : public ::testing::Test {
protected:
    // row below zero skips selection; button is clicked as a user would, and dialog.result() tells
    // the chooser whether it was accepted.
    HaldeChooser chooser(int row, QDialogButtonBox::StandardButton button) {
        return lmuChooser([this] { return &m_parent; },
                          [this, row, button](QDialog& dialog) {
                              ++m_runs;
                              // Kept so the cross-thread test can check that the runner ran on the
                              // GUI thread.
                              m_onGuiThread = QThread::currentThread() == qApp->thread();
                              m_parentSeen = dialog.parentWidget();
                              dialog.open();
                              if (row >= 0) select(dialog, row);
                              QTest::mouseClick(test::dialogButton(dialog, button), Qt::LeftButton);
                              return dialog.result();
                          });
    }

    QWidget m_parent;
    int m_runs = 0;
    bool m_onGuiThread = false;
    QWidget* m_parentSeen = nullptr;
};

TEST_F(LmuChooserTest, GivesTheChosenIndex) {
    // 99 lies outside kUnits' range, so an unchanged value shows nothing was chosen.
    std::size_t chosen = 99;
    EXPECT_TRUE(chooser(2, QDialogButtonBox::Ok)(kUnits, chosen));
    EXPECT_EQ(chosen, 2u);
    EXPECT_EQ(m_parentSeen, &m_parent);
}

TEST_F(LmuChooserTest, CancelChoosesNothing) {
    std::size_t chosen = 99;
    EXPECT_FALSE(chooser(1, QDialogButtonBox::Cancel)(kUnits, chosen));
    EXPECT_EQ(chosen, 99u);
    EXPECT_EQ(m_runs, 1);
}

TEST_F(LmuChooserTest, NoUnitsChoosesNothing) {
    std::size_t chosen = 99;
    // With no units Ok is disabled, so only Cancel can end the dialog.
    EXPECT_FALSE(chooser(-1, QDialogButtonBox::Cancel)({}, chosen));
    EXPECT_EQ(chosen, 99u);
}

// The remote browser may ask from a worker thread: the dialog still runs on the GUI thread.
TEST_F(LmuChooserTest, AskedFromAnotherThreadRunsOnTheGuiThread) {
    const HaldeChooser choose = chooser(0, QDialogButtonBox::Ok);
    std::atomic<bool> done = false;
    bool picked = false;
    std::size_t chosen = 99;
    std::thread worker([&] {
        picked = choose(kUnits, chosen);
        done = true;
    });
    // qWaitFor processes GUI-thread events while polling, for up to 10000 ms; joining first would
    // block the thread the dialog has to run on.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
    // Joined only after done is set, so the worker's writes to picked and chosen are visible to
    // the checks below.
    worker.join();
    EXPECT_TRUE(picked);
    EXPECT_EQ(chosen, 0u);
    EXPECT_TRUE(m_onGuiThread);
}

}  // namespace
}  // namespace orvento::gui

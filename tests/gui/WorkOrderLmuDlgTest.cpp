/*
 * Exercises the LMU selection dialog and the chooser that runs it, both fed the same four names.
 * Small helpers find the list and the filter line edit by object name and read back the rows that
 * are not hidden, so each test checks what the user would see. Results are read through
 * chosenIndex, which the tests expect to be a position in the given names. A cancelled dialog, or
 * a filter that hides rows, must not change that meaning.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "gui/WorkOrderLmuDlg.h"

namespace orvento::gui {
namespace {

// Three names share NET/BSC parts and the fourth has neither, so a filter on one BSC matches
// exactly one row.
const std::vector<std::string> kNames = {"NET-1/BSC-1/LMU-1", "NET-1/BSC-2/LMU-2",
                                         "NET-2/BSC-7/LMU-3", "K\xC3\xB6ln/LMU-4"};

QListWidget* list(const QDialog& d) {
    return d.findChild<QListWidget*>("lmuList");
}
QLineEdit* filter(const QDialog& d) {
    return d.findChild<QLineEdit*>("lmuFilter");
}

// Filtering hides rows rather than removing them, so this collects the texts of the visible rows
// in list order. With no filter the result equals kNames.
std::vector<std::string> shown(const QDialog& d) {
    std::vector<std::string> out;
    for (int row = 0; row < list(d)->count(); ++row)
        if (!list(d)->item(row)->isHidden())
            out.push_back(list(d)->item(row)->text().toStdString());
    return out;
}

TEST(CLMUSelectionDlg, ListsTheNamesInFileOrderFirstSelected) {
    const core::StringTable strings;
    CLMUSelectionDlg dialog(kNames, strings);
    dialog.open();
    EXPECT_EQ(dialog.windowTitle(), "Select LMU for Commissioning");
    ASSERT_NE(dialog.findChild<QLabel*>(), nullptr);
    EXPECT_EQ(dialog.findChild<QLabel*>()->text(), "LMU Units:");
    EXPECT_EQ(shown(dialog), kNames);
    EXPECT_EQ(list(dialog)->currentRow(), 0);
    EXPECT_TRUE(test::dialogButton(dialog, QDialogButtonBox::Ok)->isEnabled());
}

TEST(CLMUSelectionDlg, OkTakesTheSelectedCancelTheFirst) {
    const core::StringTable strings;
    {
        CLMUSelectionDlg dialog(kNames, strings);
        dialog.open();
        list(dialog)->setCurrentRow(2);
        QTest::mouseClick(test::dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.chosenIndex(), 2u);
    }
    {
        CLMUSelectionDlg dialog(kNames, strings);
        dialog.open();
        list(dialog)->setCurrentRow(3);
        QTest::mouseClick(test::dialogButton(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
        // Cancel yields 0 even though row 3 was current.
        EXPECT_EQ(dialog.chosenIndex(), 0u);
    }
}

TEST(CLMUSelectionDlg, FilterShortensTheListAndKeepsTheFileIndex) {
    const core::StringTable strings;
    CLMUSelectionDlg dialog(kNames, strings);
    dialog.open();
    // The lower-case input matches the upper-case BSC-7, so the match ignores case. The one
    // remaining row sits at list row 0 but is index 2 in kNames.
    QTest::keyClicks(filter(dialog), "bsc-7");
    EXPECT_EQ(shown(dialog), std::vector<std::string>{"NET-2/BSC-7/LMU-3"});
    QTest::mouseClick(test::dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_EQ(dialog.chosenIndex(), 2u);  // its place in the file, not in the shortened list
}

TEST(CLMUSelectionDlg, FilterMatchingNothingDisablesOk) {
    const core::StringTable strings;
    CLMUSelectionDlg dialog(kNames, strings);
    dialog.open();
    QTest::keyClicks(filter(dialog), "nowhere");
    EXPECT_TRUE(shown(dialog).empty());
    EXPECT_FALSE(test::dialogButton(dialog, QDialogButtonBox::Ok)->isEnabled());
    filter(dialog)->clear();
    EXPECT_EQ(shown(dialog).size(), kNames.size());
    EXPECT_TRUE(test::dialogButton(dialog, QDialogButtonBox::Ok)->isEnabled());
}

TEST(WorkOrderLmuChooser, CancelKeepsTheFirst) {
    const core::StringTable strings;
    std::vector<std::string> seen;
    // The second argument supplies the parent, none here. The third takes the place of running the
    // dialog: it reads the rows, sets the current row, closes the dialog and returns its result,
    // which chooseLmu turns into an index.
    WorkOrderLmuChooser accepting(
        strings, [] { return nullptr; },
        [&](QDialog& d) {
            seen = shown(d);
            list(d)->setCurrentRow(1);
            d.accept();
            return d.result();
        });
    EXPECT_EQ(accepting.chooseLmu(kNames), 1u);
    EXPECT_EQ(seen, kNames);
    WorkOrderLmuChooser cancelling(
        strings, [] { return nullptr; },
        [](QDialog& d) {
            list(d)->setCurrentRow(3);
            d.reject();
            return d.result();
        });
    EXPECT_EQ(cancelling.chooseLmu(kNames), 0u);
}

}  // namespace
}  // namespace orvento::gui

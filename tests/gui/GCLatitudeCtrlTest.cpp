/*
 * Puts the latitude and longitude boxes in a shown, active window between two line edits and
 * drives them with real key, mouse, context-menu and accessibility events. The tests then check
 * the text, value, current part, focus and valueChanged emissions. The fixture replaces each box's
 * menu runner so that no menu pops up. The runner stores the item texts in m_menuItems and returns
 * the action whose text equals m_choose, or nullptr when none does, which acts as a dismissed
 * menu. The window must be active before focus and key tests can work, so the constructor waits
 * for that.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "DialogTestSupport.h"
#include "gui/GCLatitudeCtrl.h"
#include "gui/GCLongitudeCtrl.h"

namespace orvento::gui {
namespace {

using app::CoordinatePart;

// A latitude and a longitude box on a form between two line edits, the way a parameter dialog
// places them. The context menu never pops up: the runner records its items and picks the one
// named in m_choose.
class CoordinateCtrlTest : public ::testing::Test {
protected:
    CoordinateCtrlTest() {
        auto* layout = new QVBoxLayout(&m_window);
        m_before = new QLineEdit(&m_window);
        m_latitude = new CGCLatitudeCtrl(m_strings, m_prompt, &m_window);
        m_longitude = new CGCLongitudeCtrl(m_strings, m_prompt, &m_window);
        m_after = new QLineEdit(&m_window);
        // The widgets are created in this order, which Qt also uses as the default tab order. Tab
        // from m_before therefore reaches the latitude, and Tab from the latitude reaches the
        // longitude.
        for (QWidget* widget : {static_cast<QWidget*>(m_before), static_cast<QWidget*>(m_latitude),
                                static_cast<QWidget*>(m_longitude), static_cast<QWidget*>(m_after)})
            layout->addWidget(widget);
        for (CGCLatLongAbstractBase* box : {static_cast<CGCLatLongAbstractBase*>(m_latitude),
                                            static_cast<CGCLatLongAbstractBase*>(m_longitude)})
            box->setMenuRunner([this](QMenu& menu, const QPoint&) -> QAction* {
                m_menuItems.clear();
                QAction* chosen = nullptr;
                for (QAction* action : menu.actions()) {
                    m_menuItems << action->text();
                    if (action->text() == m_choose) chosen = action;
                }
                return chosen;
            });
        m_window.show();
        m_window.activateWindow();
        // Key clicks and focus checks only work once the window is active on the platform, hence
        // the wait here rather than in each test.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&m_window));
    }

    core::StringTable m_strings;
    test::RecordingPrompt m_prompt;
    QWidget m_window;
    QLineEdit* m_before = nullptr;
    CGCLatitudeCtrl* m_latitude = nullptr;
    CGCLongitudeCtrl* m_longitude = nullptr;
    QLineEdit* m_after = nullptr;
    QStringList m_menuItems;
    QString m_choose;
};

TEST_F(CoordinateCtrlTest, ShowsTheAngleSymbolForm) {
    // A zero value shows the northern and eastern hemisphere, with two degree digits for latitude
    // and three for longitude.
    EXPECT_EQ(m_latitude->text(), QString::fromUtf8("N 00\u00B000'00.000\""));
    EXPECT_EQ(m_longitude->text(), QString::fromUtf8("E 000\u00B000'00.000\""));
    ASSERT_TRUE(m_latitude->setValue(-33.5));
    EXPECT_EQ(m_latitude->text(), QString::fromUtf8("S 33\u00B030'00.000\""));
    EXPECT_DOUBLE_EQ(m_latitude->value(), -33.5);
    // 91 degrees is out of range for a latitude: setValue refuses it and the earlier value stays.
    EXPECT_FALSE(m_latitude->setValue(91.0));
    EXPECT_DOUBLE_EQ(m_latitude->value(), -33.5);
}

TEST_F(CoordinateCtrlTest, KeyboardAloneEntersALatitude) {
    QSignalSpy changed(m_latitude, &CGCLatLongAbstractBase::valueChanged);
    m_before->setFocus();
    QTest::keyClick(m_before, Qt::Key_Tab);
    ASSERT_TRUE(m_latitude->hasFocus());
    // Arriving by Tab selects the hemisphere first.
    EXPECT_EQ(m_latitude->currentPart(), CoordinatePart::Hemisphere);

    QTest::keyClicks(m_latitude, QStringLiteral("s"));  // southern hemisphere
    QTest::keyClick(m_latitude, Qt::Key_Right);
    QTest::keyClicks(m_latitude, QStringLiteral("33"));
    // Right moves on to degrees, Space on to minutes, Up raises the part being edited, and X jumps
    // to seconds, where "1.5" becomes 01.500.
    QTest::keyClick(m_latitude, Qt::Key_Space);
    QTest::keyClicks(m_latitude, QStringLiteral("3"));
    QTest::keyClick(m_latitude, Qt::Key_Up);  // 3 -> 4
    QTest::keyClick(m_latitude, Qt::Key_X);
    QTest::keyClicks(m_latitude, QStringLiteral("1.5"));
    EXPECT_EQ(m_latitude->text(), QString::fromUtf8("S 33\u00B004'01.500\""));
    // -(33 + 4/60 + 1.5/3600) = -(33 + 0.0666667 + 0.0004167) ≈ -33.0670833.
    EXPECT_NEAR(m_latitude->value(), -(33 + 4 / 60.0 + 1.5 / 3600), 1e-12);
    ASSERT_FALSE(changed.isEmpty());
    // The last valueChanged emission carries the final value, so listeners never end on an
    // intermediate one.
    EXPECT_DOUBLE_EQ(changed.last().at(0).toDouble(), m_latitude->value());

    // Tab leaves for the next box; Shift+Tab comes back.
    QTest::keyClick(m_latitude, Qt::Key_Tab);
    EXPECT_TRUE(m_longitude->hasFocus());
    QTest::keyClick(m_longitude, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(m_latitude->hasFocus());
}

TEST_F(CoordinateCtrlTest, MaximumDegreesClearMinutesAndBlockThem) {
    m_latitude->setFocus();
    ASSERT_TRUE(m_latitude->setValue(12.5));
    QTest::keyClick(m_latitude, Qt::Key_D);
    // 12.5 degrees has 30 minutes; typing 90 into degrees clears them.
    QTest::keyClicks(m_latitude, QStringLiteral("90"));
    EXPECT_EQ(m_latitude->text(), QString::fromUtf8("N 90\u00B000'00.000\""));
    QTest::keyClick(m_latitude, Qt::Key_M);
    QTest::keyClick(m_latitude, Qt::Key_Up);
    QTest::keyClicks(m_latitude, QStringLiteral("5"));
    // At 90 degrees neither Up nor typing changes the minutes, so the value stays exactly 90.
    EXPECT_DOUBLE_EQ(m_latitude->value(), 90.0);
}

TEST_F(CoordinateCtrlTest, ReadOnlyAndDisabledBoxesKeepTheirValue) {
    ASSERT_TRUE(m_longitude->setValue(24.25));
    m_longitude->setReadOnly(true);
    m_longitude->setFocus();
    QTest::keyClick(m_longitude, Qt::Key_Right);
    // A read-only box still moves between parts on the arrow keys.
    EXPECT_EQ(m_longitude->currentPart(), CoordinatePart::Degrees);
    QTest::keyClicks(m_longitude, QStringLiteral("7"));
    QTest::keyClick(m_longitude, Qt::Key_Up);
    QTest::keyClick(m_longitude, Qt::Key_Delete);
    // Typing, Up and Delete all leave a read-only box's value untouched.
    EXPECT_DOUBLE_EQ(m_longitude->value(), 24.25);

    m_longitude->setReadOnly(false);
    m_longitude->setEnabled(false);
    // Disabling a box takes the focus away from it, and a key sent to it afterwards changes
    // nothing.
    EXPECT_FALSE(m_longitude->hasFocus());
    QTest::keyClick(m_longitude, Qt::Key_Up);
    EXPECT_DOUBLE_EQ(m_longitude->value(), 24.25);
}

TEST_F(CoordinateCtrlTest, AClickSelectsTheFieldUnderThePointer) {
    // The parts are clicked out of order, so each check proves the click picks the part by its
    // position and not by stepping.
    for (const CoordinatePart part : {CoordinatePart::Seconds, CoordinatePart::Degrees,
                                      CoordinatePart::Minutes, CoordinatePart::Hemisphere}) {
        // The hemisphere is in front: the fields come in the order of the parts.
        const QRect field = m_latitude->fieldRect(static_cast<int>(part));
        ASSERT_FALSE(field.isEmpty());
        QTest::mouseClick(m_latitude, Qt::LeftButton, {}, field.center());
        EXPECT_EQ(m_latitude->currentPart(), part);
    }
    EXPECT_TRUE(m_latitude->hasFocus());
}

TEST_F(CoordinateCtrlTest, ScreenReadersGetTheValueAndTheCurrentField) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(m_latitude);
    ASSERT_NE(accessible, nullptr);
    ASSERT_TRUE(m_latitude->setValue(60.5));
    EXPECT_EQ(accessible->text(QAccessible::Name), "Latitude");
    EXPECT_EQ(accessible->text(QAccessible::Value), QString::fromUtf8("N 60\u00B030'00.000\""));
    // The description names the current part and its value; after setValue the current part is
    // still the hemisphere.
    EXPECT_EQ(accessible->text(QAccessible::Description), "Hemisphere: N");

    m_latitude->setFocus();
    QTest::keyClick(m_latitude, Qt::Key_M);
    EXPECT_EQ(accessible->text(QAccessible::Description), "Minutes: 30");
    EXPECT_TRUE(accessible->state().editable);
    m_latitude->setReadOnly(true);
    EXPECT_TRUE(accessible->state().readOnly);

    // An owner's label name replaces the default one.
    m_longitude->setAccessibleName(QStringLiteral("Site longitude"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(m_longitude)->text(QAccessible::Name),
              "Site longitude");
}

TEST_F(CoordinateCtrlTest, ContextMenuResetsTheCurrentFieldOrTheWholeValue) {
    // -12.5 is S 12°30'. Reset Degrees clears only the degrees and keeps the hemisphere and the
    // minutes.
    ASSERT_TRUE(m_latitude->setValue(-12.5));
    m_latitude->setFocus();
    QTest::keyClick(m_latitude, Qt::Key_D);

    m_choose = QStringLiteral("Reset Degrees");
    const QPoint centre = m_latitude->rect().center();
    QContextMenuEvent byMouse(QContextMenuEvent::Mouse, centre, m_latitude->mapToGlobal(centre));
    QApplication::sendEvent(m_latitude, &byMouse);
    EXPECT_EQ(m_menuItems, QStringList({"Reset Latitude", "Reset Degrees"}));
    EXPECT_EQ(m_latitude->text(), QString::fromUtf8("S 00\u00B030'00.000\""));

    // From the keyboard (the Menu key), naming the field the user is on.
    QTest::keyClick(m_latitude, Qt::Key_X);
    m_choose = QStringLiteral("Reset Latitude");
    QSignalSpy changed(m_latitude, &CGCLatLongAbstractBase::valueChanged);
    // A keyboard-made event carries no position, so the menu names the part being edited, here the
    // seconds chosen with X.
    QContextMenuEvent byKeyboard(QContextMenuEvent::Keyboard, {}, {});
    QApplication::sendEvent(m_latitude, &byKeyboard);
    EXPECT_EQ(m_menuItems, QStringList({"Reset Latitude", "Reset Seconds"}));
    EXPECT_EQ(m_latitude->text(), QString::fromUtf8("N 00\u00B000'00.000\""));
    // Resetting the whole value emits valueChanged once.
    EXPECT_EQ(changed.count(), 1);

    m_longitude->setFocus();
    QTest::keyClick(m_longitude, Qt::Key_H);
    m_choose.clear();  // the menu is dismissed
    QApplication::sendEvent(m_longitude, &byMouse);
    // With no item chosen, the menu still lists its items but changes nothing, and no message is
    // shown in any of these cases.
    EXPECT_EQ(m_menuItems, QStringList({"Reset Longitude", "Reset Hemisphere"}));
    EXPECT_TRUE(m_prompt.asked().empty());
}

TEST_F(CoordinateCtrlTest, AMenuThatCannotBeBuiltIsReported) {
    // A replaced text table without the item's text leaves nothing to show.
    core::StringTable strings;
    strings.replace(core::strings::kResetMinutes, "");
    CGCLatitudeCtrl box(strings, m_prompt, &m_window);
    bool shown = false;
    box.setMenuRunner([&shown](QMenu&, const QPoint&) -> QAction* {
        shown = true;
        return nullptr;
    });
    box.setFocus();
    // M selects the minutes, whose reset item now has no text, so the menu cannot be built.
    QTest::keyClick(&box, Qt::Key_M);
    QContextMenuEvent event(QContextMenuEvent::Mouse, {1, 1}, box.mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(&box, &event);
    // The runner is never called; a warning is shown instead.
    EXPECT_FALSE(shown);
    const auto asked = m_prompt.asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "Unable to display context menu!");
    EXPECT_EQ(asked[0].icon, core::PromptIcon::Warning);
}

}  // namespace
}  // namespace orvento::gui

/*
 * Tests a line edit that filters typed and pasted characters by a mode, signalling refused input
 * at once and refused text when focus leaves. A fixture places the edit beside a plain line edit
 * in an active window so focus can move away; each case sets a mode, types or pastes through QTest
 * and the clipboard, and counts the two signals with QSignalSpy.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "gui/SmartEdit.h"

namespace orvento::gui {
namespace {

// A smart edit in a window with a second box, so that focus can leave it.
class SmartEditTest : public ::testing::Test {
protected:
    SmartEditTest() {
        auto* layout = new QVBoxLayout(&m_window);
        m_edit = new CSmartEdit(m_strings, &m_window);
        m_other = new QLineEdit(&m_window);
        layout->addWidget(m_edit);
        layout->addWidget(m_other);
        m_window.show();
        m_window.activateWindow();
        // Key clicks and focus changes need an active window, so the case fails early if the
        // window never activates.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&m_window));
        m_edit->setFocus();
    }

    core::StringTable m_strings;
    QWidget m_window;
    CSmartEdit* m_edit = nullptr;
    QLineEdit* m_other = nullptr;
};

TEST_F(SmartEditTest, ModeOneRefusesLettersAndMinusWithABeepAndTakesBackspace) {
    ASSERT_TRUE(m_edit->setMode(1));
    QSignalSpy refused(m_edit, &CSmartEdit::inputRefused);
    QTest::keyClicks(m_edit, QStringLiteral("1a-2"));
    EXPECT_EQ(m_edit->text(), "12");
    // Of the four characters only a and minus are refused, one signal each, which leaves 12.
    EXPECT_EQ(refused.count(), 2);
    QTest::keyClick(m_edit, Qt::Key_Backspace);
    EXPECT_EQ(m_edit->text(), "1");
    EXPECT_EQ(refused.count(), 2);
}

TEST_F(SmartEditTest, APasteWithOneRefusedCharacterIsRefusedWhole) {
    ASSERT_TRUE(m_edit->setMode(1));
    m_edit->setText(QStringLiteral("5"));
    QSignalSpy refused(m_edit, &CSmartEdit::inputRefused);

    QGuiApplication::clipboard()->setText(QStringLiteral("12a"));
    // Both the paste slot and Ctrl+V reject the whole of 12a for its one letter, so the text stays
    // 5 and each attempt signals once, giving 2.
    m_edit->paste();
    EXPECT_EQ(m_edit->text(), "5");
    QTest::keyClick(m_edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(m_edit->text(), "5");
    EXPECT_EQ(refused.count(), 2);

    QGuiApplication::clipboard()->setText(QStringLiteral("12"));
    m_edit->paste();
    // setText left the cursor at the end, so the accepted paste appends to give 512.
    EXPECT_EQ(m_edit->text(), "512");
    EXPECT_EQ(refused.count(), 2);
}

TEST_F(SmartEditTest, AnyModeTakesEverything) {
    QSignalSpy refused(m_edit, &CSmartEdit::inputRefused);
    QTest::keyClicks(m_edit, QStringLiteral("a-1.,"));
    EXPECT_EQ(m_edit->text(), "a-1.,");
    EXPECT_EQ(refused.count(), 0);
    // An unknown mode number is refused and the mode stays 0.
    EXPECT_FALSE(m_edit->setMode(12));
    EXPECT_EQ(m_edit->mode(), 0);
}

TEST_F(SmartEditTest, CustomSetOfTheNeighbourListTakesDigitsMinusAndComma) {
    ASSERT_TRUE(m_edit->setMode(9, QStringLiteral("0123456789-,")));
    QTest::keyClicks(m_edit, QStringLiteral("1-3,7 .x"));
    // The space, point and x are not in the custom set and are dropped; everything before them is
    // kept.
    EXPECT_EQ(m_edit->text(), "1-3,7");
}

TEST_F(SmartEditTest, LeavingWithRefusedTextSaysWhichCharactersTheBoxTakes) {
    // Text of an earlier mode: the owner's setText does not beep, leaving the box does.
    ASSERT_TRUE(m_edit->setMode(5));
    QSignalSpy refused(m_edit, &CSmartEdit::inputRefused);
    QSignalSpy left(m_edit, &CSmartEdit::textRefused);
    m_edit->setText(QStringLiteral("1.5"));
    ASSERT_TRUE(m_edit->setMode(1));
    EXPECT_EQ(refused.count(), 0);
    EXPECT_FALSE(m_edit->textAllowed());

    m_other->setFocus();
    ASSERT_EQ(left.count(), 1);
    const QString message = left.at(0).at(0).toString();
    EXPECT_TRUE(message.contains(QStringLiteral("0123456789"))) << message.toStdString();
    EXPECT_EQ(m_edit->toolTip(), message);
    EXPECT_EQ(m_edit->accessibleDescription(), message);

    // The user can still remove the point; the message goes with it.
    m_edit->setFocus();
    // Position 2 is just after the point of 1.5, so Backspace removes it and the remaining digits
    // suit mode 1.
    m_edit->setCursorPosition(2);
    QTest::keyClick(m_edit, Qt::Key_Backspace);
    EXPECT_EQ(m_edit->text(), "15");
    EXPECT_TRUE(m_edit->textAllowed());
    EXPECT_TRUE(m_edit->toolTip().isEmpty());
    m_other->setFocus();
    // The count stays at 1 because the text is allowed when focus leaves this time.
    EXPECT_EQ(left.count(), 1);
}

}  // namespace
}  // namespace orvento::gui

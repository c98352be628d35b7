/*
 * Checks the password dialog through its widgets. The fixture opens the dialog and looks up the
 * line edit by object name and the OK button through a test helper. The tests then check the
 * title, the label and the masked echo mode. They check that OK and Return work only while text is
 * present. They also check that input is capped at seven characters whether it is typed, pasted or
 * set, and that a two-code-unit character counts as one.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "DialogTestSupport.h"
#include "gui/PasswordDlg.h"

namespace orvento::gui {
namespace {

class PasswordDlgTest : public ::testing::Test {
protected:
    // The dialog is opened before the lookups, and every test starts from this freshly opened
    // state.
    PasswordDlgTest() {
        m_dialog.open();
        // findChild returns null when no child has this object name, which the first test asserts
        // against.
        m_edit = m_dialog.findChild<QLineEdit*>(QStringLiteral("passwordEdit"));
        m_ok = test::dialogButton(m_dialog, QDialogButtonBox::Ok);
    }

    CPasswordDlg m_dialog;
    QLineEdit* m_edit = nullptr;
    QAbstractButton* m_ok = nullptr;
};

TEST_F(PasswordDlgTest, AsksForTheAppearancePassword) {
    EXPECT_EQ(m_dialog.windowTitle(), "Enter Password");
    const auto* label = m_dialog.findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Enter Password to change appearance:");
    ASSERT_NE(m_edit, nullptr);
    EXPECT_EQ(m_edit->echoMode(), QLineEdit::Password);
}

TEST_F(PasswordDlgTest, OkOnlyWhileSomethingIsTyped) {
    ASSERT_NE(m_ok, nullptr);
    EXPECT_FALSE(m_ok->isEnabled());
    QTest::keyClick(m_edit, Qt::Key_A);
    EXPECT_TRUE(m_ok->isEnabled());
    QTest::keyClick(m_edit, Qt::Key_Backspace);
    EXPECT_FALSE(m_ok->isEnabled());
    // Return on an empty edit does not accept either.
    QTest::keyClick(m_edit, Qt::Key_Return);
    EXPECT_TRUE(m_dialog.isVisible());
}

TEST_F(PasswordDlgTest, TypedPasswordIsCutToSevenCharacters) {
    // Nine keys are typed but only the first seven are kept: "abcdefghi" becomes "abcdefg".
    QTest::keyClicks(m_edit, QStringLiteral("abcdefghi"));
    EXPECT_EQ(m_edit->text(), "abcdefg");
    EXPECT_EQ(m_dialog.password(), "abcdefg");
    // Accepting must leave the capped text unchanged, so password() is read both before and after
    // the click.
    QTest::mouseClick(m_ok, Qt::LeftButton);
    EXPECT_EQ(m_dialog.result(), QDialog::Accepted);
    EXPECT_EQ(m_dialog.password(), "abcdefg");
}

TEST_F(PasswordDlgTest, PastedAndSetTextIsCutToSevenCharacters) {
    QGuiApplication::clipboard()->setText(QStringLiteral("123456789"));
    // Pasting goes through the same cap as typing: nine clipboard digits leave "1234567".
    m_edit->paste();
    EXPECT_EQ(m_dialog.password(), "1234567");

    // setText replaces the whole text and is capped too: ten letters become "zyxwvut".
    m_edit->setText(QStringLiteral("zyxwvutsrq"));
    EXPECT_EQ(m_dialog.password(), "zyxwvut");
}

TEST_F(PasswordDlgTest, CutNeverSplitsACharacter) {
    // Characters outside the basic plane take two code units each: the seventh character is kept
    // whole, not cut in half.
    const QString key = QString::fromUtf8("\U0001F511");
    // Six letters plus two keys make 10 code units and 8 characters; the result keeps 8 code
    // units, which are the six letters plus one whole key.
    m_edit->setText(QStringLiteral("abcdef") + key + key);
    EXPECT_EQ(m_edit->text(), QStringLiteral("abcdef") + key);
    EXPECT_EQ(m_dialog.password(), "abcdef\U0001F511");

    // Eight keys are 16 code units; the result keeps 7 keys (14 code units), so the cap counts
    // characters, not code units.
    m_edit->setText(key.repeated(8));
    EXPECT_EQ(m_edit->text(), key.repeated(7));
}

}  // namespace
}  // namespace orvento::gui

#pragma once

#include <QDialog>
#include <string>

class QLineEdit;
class QPushButton;

namespace orvento::gui {

// "Enter Password": asks for the password that changes the program's appearance. The edit keeps
// at most kMaxLength characters; OK is enabled only while it is not empty.
class CPasswordDlg : public QDialog {
    Q_OBJECT

public:
    // The stored password has room for 7 bytes.
    static constexpr int kMaxLength = 7;  // characters

    explicit CPasswordDlg(QWidget* parent = nullptr);

    // What was typed, as UTF-8.
    std::string password() const;

    void accept() override;

private:
    void onTextChanged(const QString& text);

    QLineEdit* m_edit = nullptr;  // objectName "passwordEdit"
    QPushButton* m_ok = nullptr;
};

}  // namespace orvento::gui

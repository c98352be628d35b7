#pragma once

#include <QString>
#include <QWizardPage>
#include <functional>

#include "commissioning/CommissionWiz.h"
#include "core/Prompt.h"
#include "core/StringTable.h"

class QGridLayout;
class QLabel;
class QLineEdit;

namespace orvento::gui {

class CSmartEdit;
class FieldFocusChecks;

// What every page of the commissioning wizard works with.
struct WizardPageContext {
    commissioning::CCommissionWiz& wiz;
    const core::StringTable& strings;
    core::Prompt& prompt;
    bool advanced = true;  // the main window shows its advanced features
};

// The object name of a page's field: "control<id>", or "control<id>_<row>" for a table row.
QString controlName(int control, int row = 0);

// One page of the commissioning wizard: a picture at the left and the page's fields at the right.
// A page shows the model's values each time it becomes active and hands what the user entered to
// the model's check when it is left forward; it keeps no values of its own.
class CommissionWizardPage : public QWizardPage {
    Q_OBJECT

public:
    CommissionWizardPage(WizardPageContext context, commissioning::WizardPage id,
                         const QString& title, const QString& picture, QWidget* parent = nullptr);

    commissioning::WizardPage pageId() const { return m_id; }
    // Shows the model's values.
    virtual void load() {}
    // Hands the entries to the model's check (the values are kept when it passes).
    virtual commissioning::CheckResult store() { return std::nullopt; }
    // The range checks bound to the page's fields, made when the page is left backwards; nothing
    // is stored.
    virtual commissioning::CheckResult checkOnBack() { return std::nullopt; }
    // Shows a failed check's message and puts the focus into the field it names, text selected.
    void showFailure(const commissioning::CheckFailure& failure);
    // The field a failed check names, or nullptr.
    QWidget* field(int control, int row = 0) const;

    void initializePage() override { load(); }

signals:
    // The buttons the page offers may have changed (the System page's clock output).
    void buttonsChanged();

protected:
    // The grid at the right of the picture, below the page's introduction text.
    QGridLayout* grid() const { return m_grid; }
    void setIntroduction(const QString& text);
    CSmartEdit* smartEdit(int control, int mode, int row = 0);
    // A label for a field's unit ("ns", "m").
    QLabel* unitLabel(const QString& text);
    static void setText(QLineEdit* edit, const std::string& text);
    static std::string text(const QLineEdit* edit);
    // Runs check each time the user moves the focus out of field (see FieldFocusChecks).
    void checkOnFocusOut(QLineEdit* field, std::function<commissioning::CheckResult()> check);

    WizardPageContext m_context;

private:
    commissioning::WizardPage m_id;
    QLabel* m_introduction = nullptr;
    QGridLayout* m_grid = nullptr;
    FieldFocusChecks* m_focusChecks = nullptr;
};

}  // namespace orvento::gui

#pragma once

#include <QWizard>
#include <map>

#include "commissioning/CommissionWiz.h"
#include "gui/wizard/CommissionWizardPage.h"

namespace orvento::gui {

// The commissioning wizard's window over its model: one page per wizard page, the buttons the
// model offers on each, Back and Next through the model, and the page checks' messages through
// the program's prompt. It ends accepted when Finish passed the last page's check; the run itself
// is the caller's (CCommissionWiz::Commission).
class CommissionWizard final : public QWizard {
    Q_OBJECT

public:
    // The buttons: Back, Next and Finish are the wizard's own, so that they follow the model.
    static constexpr WizardButton kBack = CustomButton1;
    static constexpr WizardButton kNext = CustomButton2;
    static constexpr WizardButton kFinish = CustomButton3;
    static constexpr QSize kPreferredSize{800, 640};

    CommissionWizard(WizardPageContext context, QWidget* parent = nullptr);

    commissioning::WizardPage currentWizardPage() const { return m_context.wiz.page(); }
    CommissionWizardPage* wizardPage(commissioning::WizardPage page) const;

    // What the buttons do; also for tests. Each returns false when the page stays (the button is
    // not offered, or a check failed and its message was shown).
    bool goNext();
    bool goBack();
    bool finish();

private:
    // Shows the model's current page with its buttons.
    void showCurrent();
    void updateButtons();
    // Runs the page's check; a failure is shown and focuses the field it names.
    bool storeCurrent();
    // Runs the page's checks made on Back; a failure is shown like a store's.
    bool checkCurrentOnBack();

    WizardPageContext m_context;
    std::map<commissioning::WizardPage, CommissionWizardPage*> m_pages;
};

}  // namespace orvento::gui

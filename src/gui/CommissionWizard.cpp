/*
 * Puts a QWizard window over the CCommissionWiz model. The constructor creates one page object for
 * each page that pagesOf lists for the model's form, keyed by page id. Back, Next and Finish are
 * custom buttons routed to goBack, goNext and finish. Each of these checks that the model offers
 * the button, runs the page's store or back check, moves the model, and then calls showCurrent.
 * showCurrent restarts the QWizard at the model's page, so QWizard's own navigation never decides
 * where the wizard is.
 */
#include "gui/CommissionWizard.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QScreen>

#include "gui/wizard/PositionPages.h"
#include "gui/wizard/SettingsPages.h"

namespace orvento::gui {

using commissioning::WizardPage;

CommissionWizard::CommissionWizard(WizardPageContext context, QWidget* parent)
    : QWizard(parent), m_context(context) {
    setObjectName(QStringLiteral("commissionWizard"));
    setWindowTitle(QString::fromStdString(m_context.strings.text(core::strings::kWizardCaption)));
    setWizardStyle(ClassicStyle);
    setButtonText(kBack, tr("< &Back"));
    setButtonText(kNext, tr("&Next >"));
    setButtonText(kFinish, tr("Finish"));
    button(kBack)->setObjectName(QStringLiteral("backButton"));
    button(kNext)->setObjectName(QStringLiteral("nextButton"));
    button(kFinish)->setObjectName(QStringLiteral("finishButton"));
    button(CancelButton)->setObjectName(QStringLiteral("cancelButton"));

    // Each page's QWizard id is its WizardPage value, which is why showCurrent can pass the
    // model's page straight to setStartId.
    const auto add = [this](CommissionWizardPage* page) {
        m_pages[page->pageId()] = page;
        setPage(static_cast<int>(page->pageId()), page);
        connect(page, &CommissionWizardPage::buttonsChanged, this,
                &CommissionWizard::updateButtons);
    };
    // Only the pages of the model's form are created; wizardPage returns null for the others.
    for (const WizardPage page : commissioning::pagesOf(m_context.wiz.form())) {
        switch (page) {
            case WizardPage::Welcome:
                add(new WelcomePage(context));
                break;
            case WizardPage::Gps:
                add(new GpsPage(context));
                break;
            case WizardPage::Bts:
                add(new BtsPage(context));
                break;
            case WizardPage::BtsNeighbours:
                add(new NeighboursPage(context));
                break;
            case WizardPage::GsmBand:
                add(new BandPage(context));
                break;
            case WizardPage::RfDelays:
                add(new RfPage(context));
                break;
            case WizardPage::Rtd:
                add(new RtdPage(context));
                break;
            case WizardPage::System:
                add(new SystemPage(context));
                break;
            case WizardPage::ClockWarning:
                add(new ClockWarningPage(context));
                break;
            case WizardPage::Q1:
                add(new Q1Page(context));
                break;
        }
    }
    // The custom buttons are the only route to the model's navigation, and the return values are
    // ignored because a failed check has already shown its message.
    connect(this, &QWizard::customButtonClicked, this, [this](int which) {
        if (which == kBack) goBack();
        if (which == kNext) goNext();
        if (which == kFinish) finish();
    });
    // Room for the largest pages (the GPS page's two antennas, the tables of fifteen rows)
    // without scrolling on a laptop screen.
    QSize size = kPreferredSize;
    // The preferred size is cut down to the available area of the screen, when the window has one.
    if (const QScreen* shownOn = screen()) size = size.boundedTo(shownOn->availableSize());
    resize(size);
    // The model is started before the first showCurrent, so page() already names its first page.
    m_context.wiz.start();
    showCurrent();
}

CommissionWizardPage* CommissionWizard::wizardPage(WizardPage page) const {
    const auto it = m_pages.find(page);
    return it == m_pages.end() ? nullptr : it->second;
}

void CommissionWizard::showCurrent() {
    // The model decides where the wizard is; the window starts afresh there, which also makes the
    // page show the stored values again.
    setStartId(static_cast<int>(m_context.wiz.page()));
    restart();
    updateButtons();
}

void CommissionWizard::updateButtons() {
    const commissioning::CCommissionWiz::Buttons offered = m_context.wiz.buttons();
    // Example: on a last page offering back and finish, the row is stretch, Back, Finish, Cancel;
    // a page offering neither back nor next gets only stretch, Next (disabled) and Cancel.
    QList<WizardButton> layout{Stretch};
    if (offered.back || offered.next) layout << kBack;
    layout << (offered.finish ? kFinish : kNext) << CancelButton;
    setButtonLayout(layout);
    button(kBack)->setEnabled(offered.back);
    button(kNext)->setEnabled(offered.next);
    button(kFinish)->setEnabled(offered.finish);
    QAbstractButton* preferred = button(offered.finish ? kFinish : kNext);
    // The button that moves forward becomes the default, so Enter triggers Next or Finish.
    if (auto* push = qobject_cast<QPushButton*>(preferred)) push->setDefault(true);
}

bool CommissionWizard::storeCurrent() {
    CommissionWizardPage* page = wizardPage(m_context.wiz.page());
    // A page without a page object has nothing to store, so it counts as passed.
    if (page == nullptr) return true;
    const commissioning::CheckResult failed = page->store();
    // An empty CheckResult means the check passed.
    if (!failed) return true;
    page->showFailure(*failed);
    return false;
}

bool CommissionWizard::checkCurrentOnBack() {
    CommissionWizardPage* page = wizardPage(m_context.wiz.page());
    if (page == nullptr) return true;
    const commissioning::CheckResult failed = page->checkOnBack();
    if (!failed) return true;
    page->showFailure(*failed);
    return false;
}

bool CommissionWizard::goNext() {
    if (!m_context.wiz.buttons().next) return false;
    if (!storeCurrent()) return false;
    // When the model refuses to move, the values stay stored but the window remains on the same
    // page.
    if (!m_context.wiz.next()) return false;
    showCurrent();
    return true;
}

bool CommissionWizard::goBack() {
    if (!m_context.wiz.buttons().back) return false;
    if (!checkCurrentOnBack()) return false;
    if (!m_context.wiz.back()) return false;
    showCurrent();
    return true;
}

bool CommissionWizard::finish() {
    if (!m_context.wiz.buttons().finish) return false;
    if (!storeCurrent()) return false;
    // done(Accepted) ends the dialog's exec; the commissioning run itself starts only in the
    // caller.
    done(Accepted);
    return true;
}

}  // namespace orvento::gui

/*
 * Builds and runs a parameter dialog as a view of a DialogModel. A subclass calls adopt() to hand
 * over the model, which creates the DialogBinder that links control ids to widgets. The widget
 * helpers then create widgets parented to the dialog and bind each one to its id. start() attaches
 * the dialog as the model's view, fills the widgets and opens the model. Every outcome the model
 * returns, whether from opening, OK, Cancel or the binder's callback, passes through act(), which
 * closes the dialog, shows a message or moves the focus; once the dialog has ended, m_finished
 * drops later outcomes and clicks.
 */
#include "gui/ParamDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>

#include "gui/GCLatitudeCtrl.h"
#include "gui/GCLongitudeCtrl.h"
#include "gui/SmartEdit.h"

namespace orvento::gui {

CParamDialog::CParamDialog(const core::StringTable& strings, core::Prompt& prompt, QWidget* parent)
    : QDialog(parent), m_strings(strings), m_prompt(prompt) {}

CParamDialog::~CParamDialog() {
    // The widgets go after the model: nothing they report may reach it any more.
    if (m_binder != nullptr) m_binder->detach();
    // Unhooking the view stops the model from calling refresh() or act() on a dialog being
    // destroyed, and the model is deleted here, not later with the members.
    if (m_model) m_model->setView(nullptr);
    m_model.reset();
}

void CParamDialog::adopt(std::unique_ptr<app::DialogModel> model) {
    m_model = std::move(model);
    // The binder is a child of the dialog, so Qt deletes it with the dialog; it passes to act()
    // whatever outcome the model returns for a widget change. Every widget helper dereferences
    // m_binder, so adopt() must come before any of them.
    m_binder = new DialogBinder(
        *m_model, [this](const app::Outcome& outcome) { act(outcome); }, this);
    connect(m_binder, &DialogBinder::buttonClicked, this, &CParamDialog::onButton);
}

void CParamDialog::start() {
    // The model gets its view before open(), so that refreshes it sends while opening reach this
    // dialog.
    m_model->setView(this);
    refresh();
    const app::Outcome opened = m_model->open();
    if (opened.isNone()) return;
    // Acted on once the dialog runs, so that exec() and open() both see it end.
    QMetaObject::invokeMethod(
        this, [this, opened] { act(opened); }, Qt::QueuedConnection);
}

QWidget* CParamDialog::control(int id) const {
    return m_binder != nullptr ? m_binder->widget(id) : nullptr;
}

void CParamDialog::refresh() {
    if (m_binder == nullptr) return;
    m_binder->apply();
    // Values longer than the boxes were made for (a long version text) widen the dialog; it
    // never shrinks under the user.
    if (layout() != nullptr) {
        layout()->activate();
        // expandedTo keeps the larger of each dimension: a 300×200 dialog whose layout now wants
        // 360×180 becomes 360×200.
        const QSize wanted = size().expandedTo(sizeHint());
        if (wanted != size()) resize(wanted);
    }
}

void CParamDialog::act(const app::Outcome& outcome) {
    using Kind = app::Outcome::Kind;
    // An ended dialog ignores outcomes, so a queued open outcome or a late click cannot call
    // done() a second time.
    if (m_finished) return;
    switch (outcome.kind) {
        case Kind::None:
            return;
        case Kind::Close:
            m_finished = true;
            done(outcome.accepted ? QDialog::Accepted : QDialog::Rejected);
            return;
        case Kind::CloseWithError:
            m_finished = true;
            m_binder->holdFocusChecks(true);
            m_prompt.inform(outcome.message, core::PromptIcon::Error);
            done(QDialog::Rejected);
            return;
        case Kind::Error:
        case Kind::Warning:
            // Focus checks are held only while the message box is up, so the focus it takes from
            // the widgets does not start a check; afterwards a non-zero focus id gets the focus
            // back.
            m_binder->holdFocusChecks(true);
            m_prompt.inform(outcome.message, outcome.kind == Kind::Error
                                                 ? core::PromptIcon::Error
                                                 : core::PromptIcon::Warning);
            m_binder->holdFocusChecks(false);
            // The message box runs its own event loop, during which the dialog may have ended; the
            // focus is then left alone.
            if (outcome.focus != 0 && !m_finished) m_binder->focus(outcome.focus);
            return;
    }
}

void CParamDialog::reject() {
    // Without a model, or once ended, Escape and the close button close the dialog directly;
    // otherwise the model's cancel() decides, and a Warning or Error outcome keeps the dialog
    // open.
    if (m_finished || !m_model) {
        QDialog::reject();
        return;
    }
    act(m_model->cancel());
}

void CParamDialog::onButton(int id) {
    if (m_finished) return;
    // Cancel takes the same path as Escape; ids other than OK and Cancel go to the subclass.
    if (id == app::kIdOk)
        act(m_model->ok());
    else if (id == app::kIdCancel)
        reject();
    else
        buttonClicked(id);
}

template <class Widget>
Widget* CParamDialog::bound(int id, Widget* widget) {
    m_binder->bind(id, widget);
    return widget;
}

CSmartEdit* CParamDialog::edit(int id) {
    return bound(id, new CSmartEdit(m_strings, this));
}

QLabel* CParamDialog::valueLabel(int id) {
    auto* label = new QLabel(this);
    // The shown value can be selected and copied but not edited.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return bound(id, label);
}

QCheckBox* CParamDialog::check(int id, const QString& text) {
    return bound(id, new QCheckBox(text, this));
}

QRadioButton* CParamDialog::radio(int id, const QString& text) {
    auto* button = new QRadioButton(text, this);
    // The model switches a group's partner off itself; it may also show neither on.
    button->setAutoExclusive(false);
    return bound(id, button);
}

QComboBox* CParamDialog::combo(int id) {
    return bound(id, new QComboBox(this));
}

QDateTimeEdit* CParamDialog::datePicker(int id, const QString& format, bool calendar) {
    auto* picker = new QDateTimeEdit(this);
    picker->setDisplayFormat(format);
    picker->setCalendarPopup(calendar);
    return bound(id, picker);
}

CGCLatitudeCtrl* CParamDialog::latitude(int id) {
    return bound(id, new CGCLatitudeCtrl(m_strings, m_prompt, this));
}

CGCLongitudeCtrl* CParamDialog::longitude(int id) {
    return bound(id, new CGCLongitudeCtrl(m_strings, m_prompt, this));
}

QPushButton* CParamDialog::button(int id, const QString& text) {
    auto* b = new QPushButton(text, this);
    // Without auto-default, Return in an edit goes to OK, the default button, and not to a button
    // that last had the focus.
    b->setAutoDefault(false);
    return bound(id, b);
}

QDialogButtonBox* CParamDialog::buttonBox() {
    auto* box = new QDialogButtonBox(this);
    QPushButton* ok = box->addButton(QDialogButtonBox::Ok);
    ok->setDefault(true);
    m_binder->bind(app::kIdOk, ok);
    // OK is always added; Cancel only when the model defines a control with that id.
    if (m_model->find(app::kIdCancel) != nullptr) {
        QPushButton* cancel = box->addButton(QDialogButtonBox::Cancel);
        // Clicking Cancel does not take the focus: leaving a box for Cancel raises no warning.
        cancel->setFocusPolicy(Qt::TabFocus);
        m_binder->bind(app::kIdCancel, cancel);
    }
    return box;
}

std::optional<std::string> localeMeasure() {
    // The optional is always set; every system other than metric, including both imperial
    // variants, gives "1".
    return QLocale::system().measurementSystem() == QLocale::MetricSystem ? "0" : "1";
}

}  // namespace orvento::gui

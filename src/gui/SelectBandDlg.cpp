/*
 * Builds the band selection dialog around a SelectBandModel. Each control's signal goes through a
 * forwarding slot that changes the model and then redraws every control from it with showModel().
 * m_showing is set while showModel() writes check marks and enabled states, so the toggled signals
 * this fires are ignored instead of feeding back into the model. band() reads the result from the
 * model.
 */
#include "gui/SelectBandDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orvento::gui {

namespace {

using Model = monitor::SelectBandModel;

// Creates a button of type T and names it band<id> after the control's id, so the button can be
// found by object name.
template <typename T>
T* control(QWidget* parent, const QString& text, Model::Control id) {
    auto* widget = new T(text, parent);
    widget->setObjectName(QStringLiteral("band%1").arg(static_cast<int>(id)));
    return widget;
}

}  // namespace

CSelectBandDlg::CSelectBandDlg(int band, const core::StringTable& strings, QWidget* parent)
    : QDialog(parent), m_model(band) {
    setWindowTitle(QString::fromStdString(strings.text(core::strings::kSelectBandCaption)));
    auto* group = new QGroupBox(tr("Band"), this);
    m_european = control<QRadioButton>(group, tr("900/1800 MHz"), Model::EuropeanBands);
    m_american = control<QRadioButton>(group, tr("850/1900 MHz"), Model::AmericanBands);
    m_900 = control<QCheckBox>(group, tr("900 MHz"), Model::Band900);
    m_1800 = control<QCheckBox>(group, tr("1800 MHz"), Model::Band1800);
    m_default = control<QCheckBox>(this, tr("Use Default Band Selection"), Model::UseDefault);
    // The radios are set from the model; a group would not let both show unselected.
    auto* radios = new QButtonGroup(this);
    radios->setExclusive(false);
    radios->addButton(m_european);
    radios->addButton(m_american);

    auto* grid = new QGridLayout(group);
    grid->addWidget(m_european, 0, 0);
    grid->addWidget(m_900, 1, 0);
    grid->addWidget(m_1800, 2, 0);
    grid->addWidget(m_american, 0, 1);
    grid->setColumnMinimumWidth(0, 140);
    // These margins indent the band boxes under the 900/1800 MHz radio they belong to.
    m_900->setContentsMargins(20, 0, 0, 0);
    m_1800->setContentsMargins(20, 0, 0, 0);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_default);
    layout->addWidget(group);
    layout->addWidget(buttons);

    // Every change goes through the model, which decides what the controls show.
    const auto forward = [this](auto change) {
        // Each slot takes the signal's bool; the radio slots ignore it, and the box slots pass it
        // to the model.
        return [this, change](bool on) {
            // Skips the signals that showModel() raises while it sets the controls.
            if (m_showing) return;
            change(on);
            showModel();
        };
    };
    connect(m_default, &QCheckBox::toggled, this,
            forward([this](bool on) { m_model.setUseDefault(on); }));
    // The radios use clicked rather than toggled, so only the user's clicks select a band;
    // setChecked in showModel() does not emit clicked.
    connect(m_european, &QRadioButton::clicked, this,
            forward([this](bool) { m_model.selectEuropean(); }));
    connect(m_american, &QRadioButton::clicked, this,
            forward([this](bool) { m_model.selectAmerican(); }));
    connect(m_900, &QCheckBox::toggled, this, forward([this](bool on) { m_model.set900(on); }));
    connect(m_1800, &QCheckBox::toggled, this, forward([this](bool on) { m_model.set1800(on); }));
    // Shows the model's state for the band passed in before the dialog is first displayed.
    showModel();
}

void CSelectBandDlg::showModel() {
    m_showing = true;
    const auto show = [this](QAbstractButton* button, Model::Control id) {
        button->setChecked(m_model.checked(id));
        button->setEnabled(m_model.enabled(id));
    };
    show(m_default, Model::UseDefault);
    show(m_european, Model::EuropeanBands);
    show(m_american, Model::AmericanBands);
    show(m_900, Model::Band900);
    show(m_1800, Model::Band1800);
    m_showing = false;
}

}  // namespace orvento::gui

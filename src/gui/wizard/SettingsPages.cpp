/*
 * Builds the wizard's settings pages: GSM band, RF delays, RTD compensation, system parameters, a
 * clock-mode warning and the Q1 bus. As on the position pages, load() copies the wizard's values
 * into widgets, and store() hands the typed text to a wizard store method that returns a
 * CheckResult; some pages also bounds-check on back. A Calc button asks the wizard to compute one
 * value and, on success, copies only that value into its field. The system page writes its clock
 * output choice to the wizard as soon as it is clicked and emits buttonsChanged.
 */
#include "gui/wizard/SettingsPages.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "commissioning/WizardFieldChecks.h"
#include "gui/SmartEdit.h"
#include "gui/wizard/PositionPages.h"

namespace orvento::gui {

using commissioning::CheckResult;
using commissioning::WizardPage;
namespace control = commissioning::control;

namespace {

// Input kinds passed to smartEdit as its second argument.
constexpr int kDigits = 1;
constexpr int kSignedDigits = 2;
constexpr int kDigitsAndCommas = 3;
// Control ids; controlName turns each into the widget's object name.
constexpr int kEurope = 1029;
constexpr int kAmerica = 1030;
constexpr int kBtsType = 1062;
constexpr int kAlarmsOff = 1112;
constexpr int kAlarmsOn = 1113;
constexpr int kClockOff = 1045;
constexpr int kClockOn = 1044;
constexpr int kSpeed = 1048;
// The RTD ids are taken from the check module; the CI id is also passed to checkCiField.
constexpr int kRtdCi = control::kRtdCi;
constexpr int kRtdDelay = control::kRtdDelay;

// Radio buttons with the same parent are auto-exclusive in Qt, so the two band buttons exclude
// each other without a group.
QRadioButton* radio(const QString& text, int id, QWidget* parent) {
    auto* button = new QRadioButton(text, parent);
    button->setObjectName(controlName(id));
    return button;
}

// QObject::tr is used because a free function has no class context of its own.
QPushButton* makeCalcButton(int id, QWidget* parent) {
    auto* button = new QPushButton(QObject::tr("Calc"), parent);
    button->setObjectName(controlName(id));
    return button;
}

}  // namespace

// ---- GSM band ------------------------------------------------------------------------------

BandPage::BandPage(WizardPageContext context, QWidget* parent)
    : CommissionWizardPage(context, WizardPage::GsmBand, tr("GSM band"),
                           wizardPicture("radio-waves"), parent) {
    setIntroduction(tr("Select the GSM band used by the network."));
    m_europe = radio(tr("900/1800 MHz"), kEurope, this);
    m_america = radio(tr("850/1900 MHz"), kAmerica, this);
    grid()->addWidget(m_europe, 0, 0);
    grid()->addWidget(m_america, 1, 0);
}

// Band 0 checks the 900/1800 MHz button; any other value checks 850/1900 MHz.
void BandPage::load() {
    (m_context.wiz.band() == 0 ? m_europe : m_america)->setChecked(true);
}

// The band is written straight into the wizard. No check can fail here, so an empty result is
// returned.
CheckResult BandPage::store() {
    m_context.wiz.band() = m_europe->isChecked() ? 0 : 1;
    return std::nullopt;
}

// ---- RF delays -----------------------------------------------------------------------------

RfPage::RfPage(WizardPageContext context, QWidget* parent)
    : CommissionWizardPage(context, WizardPage::RfDelays, tr("RF delays"),
                           wizardPicture("radio-waves"), parent) {
    setIntroduction(tr("Enter the time calculation parameters."));
    // Only the GSM antenna delay accepts a sign.
    m_gpsDelay = smartEdit(control::kGpsAntennaDelay, kDigits);
    m_gsmDelay = smartEdit(control::kGsmAntennaDelay, kSignedDigits);
    m_frameClockDelay = smartEdit(control::kFrameClockDelay, kDigits);
    m_extFrameClockDelay = smartEdit(control::kExtFrameClockDelay, kDigits);
    // The index into this table is also the index into m_calc, kCalcButtons and the cases of
    // calculate().
    const std::array<std::pair<QString, CSmartEdit*>, 4> rows = {{
        {tr("GPS antenna delay:"), m_gpsDelay},
        {tr("GSM antenna delay:"), m_gsmDelay},
        {tr("Frame clock delay:"), m_frameClockDelay},
        {tr("External frame clock delay:"), m_extFrameClockDelay},
    }};
    // The short form leaves out the GSM antenna and the external frame clock.
    const bool shortForm = context.wiz.form() == commissioning::WizardForm::Short;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int r = static_cast<int>(i);
        auto* label = new QLabel(rows[i].first, this);
        auto* unit = unitLabel(tr("ns"));
        m_calc[i] = makeCalcButton(kCalcButtons[i], this);
        // i is captured by value, so each button calculates its own row.
        connect(m_calc[i], &QPushButton::clicked, this, [this, i] { calculate(i); });
        grid()->addWidget(label, r, 0);
        grid()->addWidget(rows[i].second, r, 1);
        grid()->addWidget(unit, r, 2);
        grid()->addWidget(m_calc[i], r, 3);
        // In the short form, indexes 1 (GSM antenna) and 3 (external frame clock) are hidden, not
        // removed; entry() still reads their text.
        if (shortForm && (i == 1 || i == 3))
            for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(rows[i].second),
                               static_cast<QWidget*>(unit), static_cast<QWidget*>(m_calc[i])})
                w->hide();
    }
}

void RfPage::load() {
    const commissioning::RfPageValues& v = m_context.wiz.rf();
    setText(m_gpsDelay, std::to_string(v.gpsAntennaDelay));
    setText(m_gsmDelay, std::to_string(v.gsmAntennaDelay));
    setText(m_frameClockDelay, std::to_string(v.frameClockDelay));
    setText(m_extFrameClockDelay, std::to_string(v.extFrameClockDelay));
}

// An accepted result changes only its own field: what was typed into the others stays.
void RfPage::calculate(std::size_t index) {
    // v refers to the wizard's stored values, so after a successful calc it already holds the new
    // result.
    commissioning::CCommissionWiz& wiz = m_context.wiz;
    const commissioning::RfPageValues& v = wiz.rf();
    switch (index) {
        case 0:
            if (wiz.calcGpsAntennaDelay()) setText(m_gpsDelay, std::to_string(v.gpsAntennaDelay));
            break;
        case 1:
            if (wiz.calcGsmAntennaDelay()) setText(m_gsmDelay, std::to_string(v.gsmAntennaDelay));
            break;
        case 2:
            if (wiz.calcFrameClockDelay())
                setText(m_frameClockDelay, std::to_string(v.frameClockDelay));
            break;
        case 3:
            if (wiz.calcExtFrameClockDelay())
                setText(m_extFrameClockDelay, std::to_string(v.extFrameClockDelay));
            break;
        // Only indexes 0 to 3 are wired to buttons.
        default:
            break;
    }
}

// Hands the four delay texts to the wizard, which converts, checks and stores them.
CheckResult RfPage::store() {
    return m_context.wiz.storeRf(entry());
}

// Runs only the bounds check; storeRf is not called.
CheckResult RfPage::checkOnBack() {
    return commissioning::checkRfBounds(entry(), m_context.strings);
}

// The fields are listed in RfEntry order: GPS, GSM, frame clock, external frame clock.
commissioning::RfEntry RfPage::entry() const {
    return {text(m_gpsDelay), text(m_gsmDelay), text(m_frameClockDelay),
            text(m_extFrameClockDelay)};
}

// ---- RTD compensation ----------------------------------------------------------------------

RtdPage::RtdPage(WizardPageContext context, QWidget* parent)
    : CommissionWizardPage(context, WizardPage::Rtd, tr("RTD compensation"),
                           wizardPicture("radio-waves"), parent) {
    setIntroduction(tr("Enter the RTD delay compensation values for neighbours."));
    m_channels = smartEdit(control::kRtdChannels, kDigits);
    auto* count = new QHBoxLayout;
    count->addWidget(new QLabel(tr("Number of channels to compensate:"), this));
    count->addWidget(m_channels);
    count->addStretch(1);
    // Spans the eight columns used below: two columns of neighbours with four cells each (label,
    // CI, delay with unit, Calc).
    grid()->addLayout(count, 0, 0, 1, 8);
    // Two columns of rows: N1..N8 at the left, N9..N15 at the right.
    constexpr int kPerColumn = 8;
    for (int r = 1; r <= static_cast<int>(commissioning::kNeighbourRows); ++r) {
        Row& row = m_rows[static_cast<std::size_t>(r - 1)];
        // The row number in each object name keeps the rows' widgets apart.
        row.ci = smartEdit(kRtdCi, kDigits, r);
        row.delay = smartEdit(kRtdDelay, kSignedDigits, r);
        // The Calc buttons get consecutive ids, starting at kFirstCalcButton for N1.
        row.calc = makeCalcButton(kFirstCalcButton + r - 1, this);
        connect(row.calc, &QPushButton::clicked, this, [this, r] { calculate(r); });
        const int line = 1 + (r - 1) % kPerColumn;
        const int column = (r - 1) / kPerColumn * 4;
        grid()->addWidget(new QLabel(tr("N%1 CI:").arg(r), this), line, column);
        grid()->addWidget(row.ci, line, column + 1);
        auto* delay = new QHBoxLayout;
        delay->addWidget(row.delay);
        delay->addWidget(unitLabel(tr("ns")));
        grid()->addLayout(delay, line, column + 2);
        grid()->addWidget(row.calc, line, column + 3);
        checkOnFocusOut(row.ci, [this, r] { return checkCi(r); });
        // The delay edit is captured as a pointer, and the check receives the 1-based row with the
        // typed text.
        checkOnFocusOut(row.delay, [this, r, delay = row.delay] {
            return commissioning::checkRtdDelayField(r, text(delay), m_context.strings);
        });
    }
    // textChanged also fires on programmatic setText, so the rows' enabled state follows every
    // change to the count.
    connect(m_channels, &QLineEdit::textChanged, this, &RtdPage::enableRows);
    checkOnFocusOut(m_channels, [this] {
        return commissioning::checkRtdChannelsField(text(m_channels), m_context.strings);
    });
}

void RtdPage::load() {
    // Takes rtdShown(), the values to display, by copy; calculate() later reads computed delays
    // from rtd().
    const commissioning::RtdPageValues shown = m_context.wiz.rtdShown();
    setText(m_channels, std::to_string(shown.channels));
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        setText(m_rows[i].ci, std::to_string(shown.rows[i].ci));
        setText(m_rows[i].delay, std::to_string(shown.rows[i].delay));
    }
    // Called once more after all fields are set, so the rows match the loaded count.
    enableRows();
}

// A count that is not a whole number, is negative or exceeds the number of rows is treated as 0,
// which disables every row. For example, "3" enables N1 to N3.
void RtdPage::enableRows() {
    const auto typed = commissioning::wholeNumber(text(m_channels));
    const int used = typed && *typed >= 0 && *typed <= static_cast<int>(m_rows.size()) ? *typed : 0;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const bool on = static_cast<int>(i) < used;
        m_rows[i].ci->setEnabled(on);
        m_rows[i].delay->setEnabled(on);
        m_rows[i].calc->setEnabled(on);
    }
}

// row is 1-based. On failure nothing changes; on success only that row's delay field is replaced,
// and its CI keeps what was typed.
void RtdPage::calculate(int row) {
    if (!m_context.wiz.calcRtdDelay(row)) return;
    const auto i = static_cast<std::size_t>(row - 1);
    setText(m_rows.at(i).delay, std::to_string(m_context.wiz.rtd().rows.at(i).delay));
}

// Like the neighbours page: every typed CI is gathered so checkCiField can judge one row against
// the others.
CheckResult RtdPage::checkCi(int row) const {
    std::array<std::string, commissioning::kNeighbourRows> cis;
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        cis[i] = text(m_rows[i].ci);
    return commissioning::checkCiField(cis, row, kRtdCi, m_context.strings);
}

// All texts are passed as typed, including rows disabled by the channel count; storeRtd converts
// and checks them.
CheckResult RtdPage::store() {
    commissioning::RtdEntry entry;
    entry.channels = text(m_channels);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        entry.ci[i] = text(m_rows[i].ci);
        entry.delay[i] = text(m_rows[i].delay);
    }
    return m_context.wiz.storeRtd(entry);
}

// ---- System --------------------------------------------------------------------------------

SystemPage::SystemPage(WizardPageContext context, QWidget* parent)
    : CommissionWizardPage(context, WizardPage::System, tr("System"), wizardPicture("system-rack"),
                           parent) {
    setIntroduction(tr("Enter the system parameters."));
    // The list position is the stored btsTypeIndex.
    m_btsType = new QComboBox(this);
    m_btsType->setObjectName(controlName(kBtsType));
    m_btsType->addItems({tr("QX40/QY17/QZ33"), tr("Brennic"), tr("Velmar"), tr("Ostrid"),
                         tr("Caldry"), tr("Other")});
    m_alarmsOff = radio(tr("OFF"), kAlarmsOff, this);
    m_alarmsOn = radio(tr("ON"), kAlarmsOn, this);
    // All four radios share this parent. The button groups split them into two exclusive pairs
    // instead of one auto-exclusive set.
    auto* alarms = new QButtonGroup(this);
    alarms->addButton(m_alarmsOff);
    alarms->addButton(m_alarmsOn);
    m_clockOff = radio(tr("OFF"), kClockOff, this);
    m_clockOn = radio(tr("ON"), kClockOn, this);
    auto* clock = new QButtonGroup(this);
    clock->addButton(m_clockOff);
    clock->addButton(m_clockOn);
    m_frameNumberOffset = smartEdit(control::kFrameNumberOffset, kDigits);
    m_neighbourList = smartEdit(control::kNeighbourList, kDigitsAndCommas);
    // Read-only; load() fills it from the stored channels.
    m_neighbourList->setReadOnly(true);
    m_timeSlotOffset = smartEdit(control::kTimeSlotOffset, kDigits);

    grid()->addWidget(new QLabel(tr("BTS Type:"), this), 0, 0);
    grid()->addWidget(m_btsType, 0, 1, 1, 2);
    grid()->addWidget(new QLabel(tr("Alarms:"), this), 1, 0);
    grid()->addWidget(m_alarmsOff, 1, 1);
    grid()->addWidget(m_alarmsOn, 1, 2);
    grid()->addWidget(new QLabel(tr("Automatic Clock Output:"), this), 2, 0);
    grid()->addWidget(m_clockOff, 2, 1);
    grid()->addWidget(m_clockOn, 2, 2);
    grid()->addWidget(new QLabel(tr("Frame Number Offset:"), this), 3, 0);
    grid()->addWidget(m_frameNumberOffset, 3, 1, 1, 2);
    grid()->addWidget(new QLabel(tr("Default Neighbour List:"), this), 4, 0);
    grid()->addWidget(m_neighbourList, 4, 1, 1, 2);
    grid()->addWidget(new QLabel(tr("Time Slot Offset:"), this), 5, 0);
    grid()->addWidget(m_timeSlotOffset, 5, 1, 1, 2);

    connect(m_clockOff, &QRadioButton::clicked, this, [this] { clockOutputClicked(false); });
    connect(m_clockOn, &QRadioButton::clicked, this, [this] { clockOutputClicked(true); });
}

void SystemPage::load() {
    const commissioning::SystemPageValues& v = m_context.wiz.system();
    // An index outside the list becomes -1, so no BTS type is selected.
    m_btsType->setCurrentIndex(
        v.btsTypeIndex >= 0 && v.btsTypeIndex < m_btsType->count() ? v.btsTypeIndex : -1);
    (v.alarms ? m_alarmsOn : m_alarmsOff)->setChecked(true);
    (v.clockOutput ? m_clockOn : m_clockOff)->setChecked(true);
    // Without the clock output there is no frame number offset to give.
    setText(
        m_frameNumberOffset,
        std::to_string(v.clockOutput ? v.frameNumberOffset : commissioning::kNoFrameNumberOffset));
    setText(m_timeSlotOffset, std::to_string(v.timeSlotOffset));
    // Both offsets can be edited only while the clock output is on.
    m_frameNumberOffset->setEnabled(v.clockOutput);
    m_timeSlotOffset->setEnabled(v.clockOutput);
    setText(m_neighbourList, commissioning::neighbourListText(v.channels));
}

// The clock choice is written to the wizard at once, unlike the other fields, which reach it only
// through store(). Clicking ON, even when it is already on, resets the frame number offset to "0"
// rather than to the stored offset.
void SystemPage::clockOutputClicked(bool on) {
    commissioning::SystemPageValues& v = m_context.wiz.system();
    v.clockOutput = on;
    setText(m_frameNumberOffset, on ? "0" : std::to_string(commissioning::kNoFrameNumberOffset));
    m_frameNumberOffset->setEnabled(on);
    m_timeSlotOffset->setEnabled(on);
    emit buttonsChanged();
}

CheckResult SystemPage::store() {
    return m_context.wiz.storeSystem(entry());
}

CheckResult SystemPage::checkOnBack() {
    return commissioning::checkSystemBounds(entry(), m_context.strings);
}

commissioning::SystemEntry SystemPage::entry() const {
    commissioning::SystemEntry entry;
    // -1 when no BTS type is selected.
    entry.btsTypeIndex = m_btsType->currentIndex();
    entry.alarms = m_alarmsOn->isChecked();
    entry.clockOutput = m_clockOn->isChecked();
    entry.frameNumberOffset = text(m_frameNumberOffset);
    entry.timeSlotOffset = text(m_timeSlotOffset);
    // The neighbour list is sent back as shown, although it cannot be edited.
    entry.neighbourList = text(m_neighbourList);
    return entry;
}

// ---- Clock warning -------------------------------------------------------------------------

ClockWarningPage::ClockWarningPage(WizardPageContext context, QWidget* parent)
    : CommissionWizardPage(context, WizardPage::ClockWarning, tr("IMPORTANT!"),
                           wizardPicture("clock"), parent) {
    setIntroduction(
        tr("The LMU clock will be enabled. This requires that the BTS is set to clock slave "
           "mode."));
    // Word wrap lets the long warning fit the page's width.
    auto* detail =
        new QLabel(tr("Use a BTS management application or other BTS-specific procedure to set "
                      "the BTS to slave clock mode now. Failure to do so may cause unexpected "
                      "results or cause the BTS to stop functioning."),
                   this);
    detail->setWordWrap(true);
    grid()->addWidget(detail, 0, 0);
}

// ---- Q1 ------------------------------------------------------------------------------------

Q1Page::Q1Page(WizardPageContext context, QWidget* parent)
    : CommissionWizardPage(context, WizardPage::Q1, tr("Q1 bus"), wizardPicture("system-rack"),
                           parent) {
    setIntroduction(tr("Enter the Q1 parameters."));
    m_address = smartEdit(control::kQ1Address, kDigits);
    m_speed = new QComboBox(this);
    m_speed->setObjectName(controlName(kSpeed));
    // The speed is kept as a list index, and store() passes the index, not the number shown.
    m_speed->addItems({"600", "1200", "2400", "4800", "9600", "19200", "38400", "56700", "115200"});
    grid()->addWidget(new QLabel(tr("Address:"), this), 0, 0);
    grid()->addWidget(m_address, 0, 1);
    grid()->addWidget(new QLabel(tr("Speed:"), this), 1, 0);
    grid()->addWidget(m_speed, 1, 1);
}

void Q1Page::load() {
    setText(m_address, std::to_string(m_context.wiz.q1().address));
    m_speed->setCurrentIndex(m_context.wiz.q1().speedIndex);
}

CheckResult Q1Page::store() {
    // The address is passed as typed, with the selected speed index, for the wizard to check and
    // store.
    return m_context.wiz.storeQ1(text(m_address), m_speed->currentIndex());
}

}  // namespace orvento::gui

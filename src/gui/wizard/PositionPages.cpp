/*
 * Builds the wizard pages that collect positions: a welcome page, the GPS page (GPS antenna, and
 * in the full form the GSM antenna, self survey, and the unit's date and time), the reference BTS
 * page and the table of BTS sector antennas. Each page's load() copies the wizard's current values
 * into its widgets. store() gathers the widgets into an entry struct and passes it to the matching
 * wizard store method, which returns a CheckResult. checkOnBack() runs only the bounds check on
 * the same entry. Coordinates go through handedOver so that an untouched box returns the planned
 * value exactly rather than the box's rounded value.
 */
#include "gui/wizard/PositionPages.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <QTimeEdit>
#include <cstdio>
#include <type_traits>

#include "commissioning/WizardFieldChecks.h"
#include "gui/GCLatitudeCtrl.h"
#include "gui/GCLongitudeCtrl.h"
#include "gui/SmartEdit.h"

namespace orvento::gui {

using commissioning::CheckResult;
using commissioning::WizardPage;
namespace control = commissioning::control;

namespace {

// Input kinds passed to smartEdit as its second argument.
constexpr int kDigits = 1;
constexpr int kSignedDecimal = 6;
// Control ids of the fields no check names.
constexpr int kDate = 1057;
constexpr int kTime = 1058;
constexpr int kGpsLatitude = 1056;
constexpr int kGpsLongitude = 1007;
constexpr int kGsmLatitude = 1116;
constexpr int kGsmLongitude = 1117;
constexpr int kStartSurvey = 1194;
constexpr int kUseAsSurveyed = 1195;
constexpr int kGsmGroup = 1196;
constexpr int kBtsLatitude = 1126;
constexpr int kBtsLongitude = 1127;
constexpr int kBtsHeight = 1140;
constexpr int kNeighbourLatitude = 2005;
constexpr int kNeighbourLongitude = 2006;

// Two decimals, rounded by printf, e.g. 3.5 gives "3.50"; used only for the GPS altitude.
std::string fixed2(double value) {
    char text[48];
    std::snprintf(text, sizeof text, "%.02f", value);
    return text;
}

// Truncates toward zero through the integer cast: 12.9 gives "12" and -3.7 gives "-3".
std::string whole(double value) {
    return std::to_string(static_cast<long long>(value));
}

// Creates a coordinate control with the page's strings and prompt, owned by parent through Qt
// parenting. Its object name is built from the control id and the row, so the same id can be
// reused on several rows.
template <class Ctrl>
Ctrl* coordinate(const WizardPageContext& context, int id, int row, QWidget* parent) {
    auto* ctrl = new Ctrl(context.strings, context.prompt, parent);
    ctrl->setObjectName(controlName(id, row));
    return ctrl;
}

// What a coordinate box hands over to the page's values: the planned value itself while the box
// still shows it (the box rounds seconds to its decimals, which would move a work order's position
// by a few 10^-7 degree), otherwise the value the box holds.
template <class Ctrl>
double handedOver(const Ctrl& box, double planned) {
    // A scratch model of the same kind as the box. It gets the box's display style and the planned
    // value, so reading it back yields the planned value as the box would show it.
    app::CoordinateModel shown(std::is_same_v<Ctrl, CGCLatitudeCtrl>
                                   ? app::CoordinateKind::Latitude
                                   : app::CoordinateKind::Longitude);
    // If the style or the planned value is rejected, there is nothing to compare against, so the
    // box's own value is used.
    if (!shown.replaceStyle(box.coordinateStyle()) || !shown.setValue(planned)) return box.value();
    return shown.value() == box.value() ? planned : box.value();
}

}  // namespace

QString wizardPicture(const char* name) {
    return QStringLiteral(":/wizard/%1.svg").arg(QLatin1String(name));
}

// ---- Welcome -------------------------------------------------------------------------------

WelcomePage::WelcomePage(WizardPageContext context, QWidget* parent)
    : CommissionWizardPage(context, WizardPage::Welcome, tr("Welcome to the Commissioning Wizard."),
                           wizardPicture("lmu-unit"), parent) {
    setIntroduction(
        tr("This Wizard will guide you through the commissioning of a LMU\nunit.\n\nTo continue, "
           "click next."));
}

// ---- GPS -----------------------------------------------------------------------------------

GpsPage::GpsPage(WizardPageContext context, QWidget* parent)
    : CommissionWizardPage(context, WizardPage::Gps, tr("GPS antenna"),
                           wizardPicture("gps-antenna"), parent) {
    // The unit system sets the label of both altitude fields; load() converts the stored altitudes
    // to match it.
    const bool imperial = context.wiz.imperial();
    const QString lengthUnit = imperial ? tr("ft.") : tr("m");
    // The short form changes only the introduction text and hides the GSM group. The GSM widgets
    // are still built, and entry() still reads them.
    const bool shortForm = context.wiz.form() == commissioning::WizardForm::Short;
    setIntroduction(shortForm ? tr("Enter the location of the GPS antenna.")
                              : tr("Enter the location of the GPS and GSM antennas."));

    // Date and time are edited in two pickers; entry() joins them and converts them to UTC.
    m_date = new QDateEdit(this);
    m_date->setObjectName(controlName(kDate));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_time = new QTimeEdit(this);
    m_time->setObjectName(controlName(kTime));
    m_time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    auto* when = new QHBoxLayout;
    when->addWidget(m_date);
    when->addWidget(m_time);
    when->addStretch(1);
    // Page grid: row 0 holds date and time, row 1 the GPS group and row 2 the GSM group, each
    // group spanning three columns.
    grid()->addWidget(new QLabel(tr("Date and time:")), 0, 0);
    grid()->addLayout(when, 0, 1, 1, 2);

    auto* gps = new QGroupBox(tr("GPS antenna"), this);
    auto* gpsGrid = new QGridLayout(gps);
    m_latitude = coordinate<CGCLatitudeCtrl>(context, kGpsLatitude, 0, gps);
    m_longitude = coordinate<CGCLongitudeCtrl>(context, kGpsLongitude, 0, gps);
    // The GPS altitude takes a signed decimal and is shown with two decimals. The GSM altitude
    // takes digits only and is shown as a whole number.
    m_altitude = smartEdit(control::kGpsAltitude, kSignedDecimal);
    gpsGrid->addWidget(new QLabel(tr("Latitude:")), 0, 0);
    gpsGrid->addWidget(m_latitude, 0, 1, 1, 2);
    gpsGrid->addWidget(new QLabel(tr("Longitude:")), 1, 0);
    gpsGrid->addWidget(m_longitude, 1, 1, 1, 2);
    gpsGrid->addWidget(new QLabel(tr("Altitude:")), 2, 0);
    gpsGrid->addWidget(m_altitude, 2, 1);
    gpsGrid->addWidget(unitLabel(lengthUnit), 2, 2);
    // The two checkboxes are kept mutually exclusive by the click handlers, not by a button group.
    m_startSurvey = new QCheckBox(tr("Start Self Survey after next reset"), gps);
    m_startSurvey->setObjectName(controlName(kStartSurvey));
    m_surveyTime = smartEdit(control::kSelfSurveyTime, kDigits);
    gpsGrid->addWidget(m_startSurvey, 3, 0, 1, 3);
    gpsGrid->addWidget(new QLabel(tr("Self survey time:")), 4, 0);
    gpsGrid->addWidget(m_surveyTime, 4, 1);
    gpsGrid->addWidget(unitLabel(tr("hours")), 4, 2);
    m_useAsSurveyed = new QCheckBox(tr("Use position as surveyed position"), gps);
    m_useAsSurveyed->setObjectName(controlName(kUseAsSurveyed));
    gpsGrid->addWidget(m_useAsSurveyed, 5, 0, 1, 3);
    grid()->addWidget(gps, 1, 0, 1, 3);

    m_gsmGroup = new QGroupBox(tr("GSM antenna"), this);
    m_gsmGroup->setObjectName(controlName(kGsmGroup));
    auto* gsmGrid = new QGridLayout(m_gsmGroup);
    m_gsmLatitude = coordinate<CGCLatitudeCtrl>(context, kGsmLatitude, 0, m_gsmGroup);
    m_gsmLongitude = coordinate<CGCLongitudeCtrl>(context, kGsmLongitude, 0, m_gsmGroup);
    m_gsmAltitude = smartEdit(control::kGsmAltitude, kDigits);
    gsmGrid->addWidget(new QLabel(tr("Latitude:")), 0, 0);
    gsmGrid->addWidget(m_gsmLatitude, 0, 1, 1, 2);
    gsmGrid->addWidget(new QLabel(tr("Longitude:")), 1, 0);
    gsmGrid->addWidget(m_gsmLongitude, 1, 1, 1, 2);
    gsmGrid->addWidget(new QLabel(tr("Altitude:")), 2, 0);
    gsmGrid->addWidget(m_gsmAltitude, 2, 1);
    gsmGrid->addWidget(unitLabel(lengthUnit), 2, 2);
    grid()->addWidget(m_gsmGroup, 2, 0, 1, 3);
    // The short form commissions without EOTD: the GSM antenna's position is not needed.
    m_gsmGroup->setVisible(!shortForm);

    // Connected to clicked, not toggled. The setChecked calls in load() and in the handlers
    // therefore do not re-enter the handlers.
    connect(m_startSurvey, &QCheckBox::clicked, this, &GpsPage::startSurveyClicked);
    connect(m_useAsSurveyed, &QCheckBox::clicked, this, &GpsPage::useAsSurveyedClicked);
}

// applySurveyRule must run after the checkboxes are set, because it reads their states to decide
// what is enabled.
void GpsPage::load() {
    const commissioning::GpsPageValues& v = m_context.wiz.gps();
    const bool imperial = m_context.wiz.imperial();
    m_latitude->setValue(v.latitude);
    m_longitude->setValue(v.longitude);
    // The stored GPS altitude is scaled by 100: 12345 becomes 123.45, shownAltitude converts it
    // for the unit system, and fixed2 prints two decimals.
    setText(m_altitude, fixed2(commissioning::shownAltitude(v.altitude / 100.0, imperial)));
    m_gsmLatitude->setValue(v.gsmLatitude);
    m_gsmLongitude->setValue(v.gsmLongitude);
    // The GSM altitude is used unscaled and printed as a truncated whole number.
    setText(m_gsmAltitude, whole(commissioning::shownAltitude(v.gsmAltitude, imperial)));
    setText(m_surveyTime, std::to_string(v.selfSurveyTime));
    m_startSurvey->setChecked(v.startSelfSurvey);
    m_useAsSurveyed->setChecked(v.useAsSurveyed);
    // The date and time the unit is set to: the stored ones once the page was left, else now.
    QDateTime shown = QDateTime::currentDateTime();
    // A year above 1900 marks a stored time. Its fields are read as UTC and converted to local
    // time, which mirrors the conversion in entry().
    if (v.time.year > 1900)
        shown = QDateTime(QDate(v.time.year, v.time.month, v.time.day),
                          QTime(v.time.hour, v.time.minute, v.time.second), Qt::UTC)
                    .toLocalTime();
    m_date->setDate(shown.date());
    m_time->setTime(shown.time());
    applySurveyRule();
}

// With advanced features and no pending survey, the position and use-as-surveyed are editable;
// otherwise they are locked. Start survey is locked only while use-as-surveyed is checked, so the
// user must clear that first.
void GpsPage::applySurveyRule() {
    const bool surveying = m_startSurvey->isChecked();
    // Without the advanced features the position is the planned one and cannot be changed here.
    const bool positionEditable = m_context.advanced && !surveying;
    m_latitude->setEnabled(positionEditable);
    m_longitude->setEnabled(positionEditable);
    m_altitude->setEnabled(positionEditable);
    m_useAsSurveyed->setEnabled(m_context.advanced && !surveying);
    m_startSurvey->setEnabled(!m_useAsSurveyed->isChecked());
}

// Checking start survey clears use-as-surveyed and resets the position to zero, shown as 0 and
// "0.00". Unchecking it leaves the zeros in place, and the fields reopen only through
// applySurveyRule.
void GpsPage::startSurveyClicked() {
    m_useAsSurveyed->setChecked(false);
    if (m_startSurvey->isChecked()) {
        m_latitude->setValue(0);
        m_longitude->setValue(0);
        setText(m_altitude, fixed2(0));
    }
    applySurveyRule();
}

// Checking or unchecking use-as-surveyed always clears start survey.
void GpsPage::useAsSurveyedClicked() {
    m_startSurvey->setChecked(false);
    applySurveyRule();
}

// The wizard checks and stores the page's entry and returns the outcome.
CheckResult GpsPage::store() {
    return m_context.wiz.storeGps(entry());
}

// Runs only the bounds check on the entry; storeGps is not called.
CheckResult GpsPage::checkOnBack() {
    return commissioning::checkGpsBounds(entry(), m_context.strings);
}

// The text fields are passed through as typed; converting and validating them is left to storeGps
// or checkGpsBounds. Coordinates are compared with the stored planned values.
commissioning::GpsEntry GpsPage::entry() const {
    commissioning::GpsEntry entry;
    const commissioning::GpsPageValues& planned = m_context.wiz.gps();
    entry.latitude = handedOver(*m_latitude, planned.latitude);
    entry.longitude = handedOver(*m_longitude, planned.longitude);
    entry.altitude = text(m_altitude);
    entry.gsmLatitude = handedOver(*m_gsmLatitude, planned.gsmLatitude);
    entry.gsmLongitude = handedOver(*m_gsmLongitude, planned.gsmLongitude);
    entry.gsmAltitude = text(m_gsmAltitude);
    entry.selfSurveyTime = text(m_surveyTime);
    entry.startSelfSurvey = m_startSurvey->isChecked();
    entry.useAsSurveyed = m_useAsSurveyed->isChecked();
    // The pickers show local time; the unit is set in UTC.
    const QDateTime utc = QDateTime(m_date->date(), m_time->time()).toUTC();
    entry.time = {utc.date().year(), utc.date().month(),  utc.date().day(),
                  utc.time().hour(), utc.time().minute(), utc.time().second()};
    return entry;
}

// ---- BTS -----------------------------------------------------------------------------------

BtsPage::BtsPage(WizardPageContext context, QWidget* parent)
    : CommissionWizardPage(context, WizardPage::Bts, tr("Reference BTS"), wizardPicture("bts-mast"),
                           parent) {
    setIntroduction(tr("Enter the location of the Reference BTS TX antenna."));
    m_latitude = coordinate<CGCLatitudeCtrl>(context, kBtsLatitude, 0, this);
    m_longitude = coordinate<CGCLongitudeCtrl>(context, kBtsLongitude, 0, this);
    m_altitude = smartEdit(control::kBtsAltitude, kDigits);
    // Unlike the other fields, the height edit gets input kind 0 and has no unit label.
    m_height = smartEdit(kBtsHeight, 0);
    grid()->addWidget(new QLabel(tr("Latitude:")), 0, 0);
    grid()->addWidget(m_latitude, 0, 1, 1, 2);
    grid()->addWidget(new QLabel(tr("Longitude:")), 1, 0);
    grid()->addWidget(m_longitude, 1, 1, 1, 2);
    grid()->addWidget(new QLabel(tr("Altitude:")), 2, 0);
    grid()->addWidget(m_altitude, 2, 1);
    grid()->addWidget(unitLabel(context.wiz.imperial() ? tr("ft.") : tr("m")), 2, 2);
    grid()->addWidget(new QLabel(tr("Height:")), 3, 0);
    grid()->addWidget(m_height, 3, 1);
}

void BtsPage::load() {
    const commissioning::BtsPageValues& v = m_context.wiz.bts();
    m_latitude->setValue(v.latitude);
    m_longitude->setValue(v.longitude);
    // The BTS altitude is converted for the unit system and shown as a truncated whole number.
    setText(m_altitude, whole(commissioning::shownAltitude(v.altitude, m_context.wiz.imperial())));
    setText(m_height, v.height);
}

CheckResult BtsPage::store() {
    return m_context.wiz.storeBts(entry());
}

CheckResult BtsPage::checkOnBack() {
    return commissioning::checkBtsBounds(entry(), m_context.strings);
}

// The fields are listed in BtsEntry order: latitude, longitude, then altitude and height as typed.
commissioning::BtsEntry BtsPage::entry() const {
    const commissioning::BtsPageValues& planned = m_context.wiz.bts();
    return {handedOver(*m_latitude, planned.latitude), handedOver(*m_longitude, planned.longitude),
            text(m_altitude), text(m_height)};
}

// ---- BTS neighbours ------------------------------------------------------------------------

NeighboursPage::NeighboursPage(WizardPageContext context, QWidget* parent)
    : CommissionWizardPage(context, WizardPage::BtsNeighbours, tr("BTS sector antennas"),
                           wizardPicture("bts-mast"), parent) {
    setIntroduction(tr("Enter the location of the BTS sector antennas."));
    // The table sits in a scroll area. widgetResizable lets the table widget follow the area's
    // size.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* table = new QWidget;
    auto* rows = new QGridLayout(table);
    const QString unit = context.wiz.imperial() ? tr("Altitude (ft.)") : tr("Altitude (m)");
    // Heading row 0; the first cell is empty above the "N" row labels.
    const QStringList headings = {QString(), tr("Latitude"), tr("Longitude"), unit, tr("CI")};
    for (int c = 0; c < headings.size(); ++c)
        rows->addWidget(new QLabel(headings[c]), 0, c);
    // Grid rows are 1-based and match the neighbour numbers N1, N2 and so on; m_rows is indexed by
    // r - 1.
    for (int r = 1; r <= static_cast<int>(commissioning::kNeighbourRows); ++r) {
        Row& row = m_rows[static_cast<std::size_t>(r - 1)];
        // Each row's controls share an id and are told apart by the row number in their object
        // name.
        row.latitude = coordinate<CGCLatitudeCtrl>(context, kNeighbourLatitude, r, table);
        row.longitude = coordinate<CGCLongitudeCtrl>(context, kNeighbourLongitude, r, table);
        row.altitude = smartEdit(control::kNeighbourAltitude, kDigits, r);
        row.ci = smartEdit(control::kNeighbourCi, kDigits, r);
        rows->addWidget(new QLabel(QStringLiteral("N%1").arg(r)), r, 0);
        rows->addWidget(row.latitude, r, 1);
        rows->addWidget(row.longitude, r, 2);
        rows->addWidget(row.altitude, r, 3);
        rows->addWidget(row.ci, r, 4);
        // The CI is checked whenever its field loses focus. r is captured by value, so each row's
        // check uses its own 1-based number.
        checkOnFocusOut(row.ci, [this, r] { return checkCi(r); });
    }
    // The table is handed to the scroll area only after it is filled; the scroll area then owns
    // it.
    scroll->setWidget(table);
    grid()->addWidget(scroll, 0, 0);
}

// The stored neighbour values are read at the same index as the rows.
void NeighboursPage::load() {
    const auto& values = m_context.wiz.neighbours();
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        m_rows[i].latitude->setValue(values[i].latitude);
        m_rows[i].longitude->setValue(values[i].longitude);
        setText(m_rows[i].altitude,
                whole(commissioning::shownAltitude(values[i].altitude, m_context.wiz.imperial())));
        setText(m_rows[i].ci, std::to_string(values[i].ci));
    }
}

// Collects every row's CI as currently typed, not as stored. checkCiField decides, from all of
// them and the 1-based row, whether that row's CI is acceptable.
CheckResult NeighboursPage::checkCi(int row) const {
    std::array<std::string, commissioning::kNeighbourRows> cis;
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        cis[i] = text(m_rows[i].ci);
    return commissioning::checkCiField(cis, row, control::kNeighbourCi, m_context.strings);
}

// Every row is sent to the wizard in a single storeNeighbours call, and the wizard's outcome is
// returned.
CheckResult NeighboursPage::store() {
    std::array<commissioning::NeighbourEntry, commissioning::kNeighbourRows> entries;
    const auto& planned = m_context.wiz.neighbours();
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        entries[i] = {handedOver(*m_rows[i].latitude, planned[i].latitude),
                      handedOver(*m_rows[i].longitude, planned[i].longitude),
                      text(m_rows[i].altitude), text(m_rows[i].ci)};
    return m_context.wiz.storeNeighbours(entries);
}

}  // namespace orvento::gui

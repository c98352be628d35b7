/*
 * The commissioning wizard's logic, without widgets. Prefill limits a work order's values into the
 * page structs, and next and back walk the form's page list. The store methods check a page's
 * entry through the free store functions and keep it when it passes. Commission turns every page
 * value into field assignments for six records and hands them to a CCommissionDlg run. The run's
 * end comes back through runEnded: a failure writes the report content at once, while a success
 * first asks for the User Information and then writes it in userInformationDone.
 */
#include "commissioning/CommissionWiz.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/Text.h"

namespace orvento::commissioning {

namespace {

// Used when the plan's Q1 address is outside 0..3999.
constexpr std::int32_t kDefaultQ1Address = 131;
// Used when the plan's Q1 speed minus 3 is outside 0..8.
constexpr int kDefaultSpeedIndex = 4;
// Used when the plan's BTS type minus 2 is outside -2..5.
constexpr int kDefaultBtsTypeIndex = 1;

// The interval is open, so a latitude of exactly 90 fails and planned turns it into 0.
bool insideOpen(double value, double limit) {
    return value > -limit && value < limit;
}

// A work order's latitude or longitude, or 0 when it is not strictly inside the limit.
double planned(double degrees, double limit) {
    return insideOpen(degrees, limit) ? degrees : 0.0;
}

// An out-of-range value becomes 0, not the nearest bound as std::clamp would give; an altitude of
// 70000 gives 0.
std::int32_t within(std::int32_t value, std::int32_t min, std::int32_t max) {
    return value >= min && value <= max ? value : 0;
}

// "%g" keeps six significant digits; this is used only for the limits in the range warning.
std::string numberText(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

}  // namespace

CCommissionWiz::CCommissionWiz(WizardForm form, WizardServices services)
    : m_form(form), m_services(std::move(services)) {
    // Reset sets the page values only; it leaves the page, the imperial setting, the User
    // Information, the calculator blocks and their targets alone.
    Reset();
}

CCommissionWiz::~CCommissionWiz() = default;

bool CCommissionWiz::remote() const {
    // With no link-level callback the link counts as local.
    if (!m_services.linkLevel) return false;
    const link::LinkLevel level = m_services.linkLevel();
    return level == link::LinkLevel::Remote || level == link::LinkLevel::RemoteCommissioning;
}

void CCommissionWiz::Reset() {
    m_gps = GpsPageValues{};
    m_bts = BtsPageValues{};
    m_neighbours = {};
    m_band = 0;
    m_rf = RfPageValues{};
    m_rtd = RtdPageValues{};
    m_system = SystemPageValues{};
    m_q1 = Q1PageValues{};
    m_referenceCi = 0;
}

void CCommissionWiz::Prefill(const CWorkOrderData& r) {
    m_gps.latitude = planned(r.gpsLatitude, 90);
    m_gps.longitude = planned(r.gpsLongitude, 180);
    m_gps.altitude = within(r.gpsAltitude, 0, 65535);
    m_gps.startSelfSurvey = r.gpsStartSelfSurvey != 0;
    // A self survey finds the position: it cannot be used as surveyed at the same time.
    m_gps.useAsSurveyed = r.gpsStartSelfSurvey == 0 && r.gpsUseAsSurveyed != 0;
    m_gps.gsmLatitude = planned(r.gsmLatitude, 90);
    m_gps.gsmLongitude = planned(r.gsmLongitude, 180);
    m_gps.gsmAltitude = within(r.gsmAltitude, 0, 65535);

    m_bts.latitude = planned(r.btsLatitude, 90);
    m_bts.longitude = planned(r.btsLongitude, 180);
    m_bts.altitude = within(r.btsAltitude, 0, 65535);
    m_bts.height = "0";

    // Only bands 0 and 1 exist; any other code falls back to 0.
    m_band = r.band == 0 || r.band == 1 ? r.band : 0;

    m_rf.gpsAntennaDelay = within(r.gpsAntennaDelay, 0, 65535);
    m_rf.gsmAntennaDelay = within(r.gsmAntennaDelay, -65535, 65535);
    // Here the value is clamped rather than zeroed, so a plan's 2500 gives 2000.
    m_rf.frameClockDelay = std::clamp(r.frameClockDelay, 0, 2000);
    m_rf.extFrameClockDelay = std::clamp(r.extFrameClockDelay, 0, 2000);

    // The subtraction is done in 64 bits so that an extreme btsType cannot overflow. BTS types
    // 0..7 map to indexes -2..5, and copyToRecords adds the 2 back.
    const std::int64_t btsIndex = std::int64_t{r.btsType} - 2;
    m_system.btsTypeIndex =
        btsIndex >= -2 && btsIndex <= 5 ? static_cast<int>(btsIndex) : kDefaultBtsTypeIndex;
    // Alarm code 1 is kept only with index 0, and code 2 only with any other index; a code that
    // does not fit the type leaves the alarms off. This mirrors alarmCode in copyToRecords.
    m_system.alarms = (r.q1AlarmOutput == 1 && m_system.btsTypeIndex == 0) ||
                      (r.q1AlarmOutput == 2 && m_system.btsTypeIndex != 0);
    // The clock output is never switched on from a plan: that needs the BTS set to clock slave
    // first, which the clock warning page asks the installer to do.
    m_system.clockOutput = false;
    m_system.frameNumberOffset = 0;
    m_system.timeSlotOffset = 0;
    // Only every second word of the plan's channel list is taken: channels[k] is word 2k, and
    // missing words give 0.
    for (std::size_t k = 0; k < kSystemChannels; ++k)
        m_system.channels[k] =
            2 * k < r.neighbourChannels.size() ? r.neighbourChannels[2 * k] : std::uint16_t{0};

    // Five words per list item: CellID, latitude, longitude, altitude, RTD delay. The first item
    // is the reference cell, the next fifteen the neighbours N1..N15.
    constexpr std::size_t kWords = 5;
    // A trailing group shorter than five words is ignored; 12 words give 2 entries.
    const std::size_t entries = r.neighbourPositions.size() / kWords;
    const auto word = [&](std::size_t entry, std::size_t w) {
        return r.neighbourPositions[entry * kWords + w];
    };
    m_referenceCi = entries > 0 ? word(0, 0) : 0;
    // Entry k fills row k-1 only while k < entries, so 3 entries fill rows 0 and 1 and clear the
    // rest. Latitude and longitude words are 10^-7 degree, hence the / 1e7.
    for (std::size_t k = 1; k <= kNeighbourRows; ++k) {
        NeighbourRow& row = m_neighbours[k - 1];
        RtdRow& rtd = m_rtd.rows[k - 1];
        if (k < entries) {
            row = {word(k, 1) / 1e7, word(k, 2) / 1e7, word(k, 3), word(k, 0)};
            // The delay is clamped to the 16-bit signed range.
            rtd = {word(k, 0), std::clamp(word(k, 4), -32768, 32767)};
            // m_rtd.channels counts up by one per filled row and never passes kNeighbourRows.
            if (m_rtd.channels < static_cast<std::int32_t>(kNeighbourRows)) ++m_rtd.channels;
        } else {
            row = {};
            rtd = {};
        }
    }

    // Addresses 0..3999 are kept as they are.
    m_q1.address = r.q1Address >= 0 && r.q1Address <= 3999 ? r.q1Address : kDefaultQ1Address;
    // Q1 speeds 3..11 map to indexes 0..8, and copyToRecords adds the 3 back; the 64-bit
    // subtraction cannot overflow.
    const std::int64_t speedIndex = std::int64_t{r.q1Speed} - 3;
    m_q1.speedIndex =
        speedIndex >= 0 && speedIndex <= 8 ? static_cast<int>(speedIndex) : kDefaultSpeedIndex;
}

RtdPageValues CCommissionWiz::rtdShown() const {
    RtdPageValues shown = m_rtd;
    // Rows from channels onward take the neighbour page's CI, and a negative count counts as 0.
    // With channels 2, rows 2..14 show the neighbours' CIs.
    for (std::size_t i = static_cast<std::size_t>(std::max(0, m_rtd.channels)); i < kNeighbourRows;
         ++i)
        shown.rows[i].ci = m_neighbours[i].ci;
    return shown;
}

void CCommissionWiz::start() {
    m_page = WizardPage::Welcome;
}

std::optional<WizardPage> CCommissionWiz::following() const {
    // With the clock output off, System goes straight to Q1 and skips any pages listed after it.
    if (m_page == WizardPage::System && !m_system.clockOutput) return WizardPage::Q1;
    const auto pages = pagesOf(m_form);
    const auto at = std::find(pages.begin(), pages.end(), m_page);
    // A page that is not in the form's list, or the last one, has no following page.
    if (at == pages.end() || at + 1 == pages.end()) return std::nullopt;
    return *(at + 1);
}

CCommissionWiz::Buttons CCommissionWiz::buttons() const {
    if (m_page == WizardPage::Welcome) return {.next = true};
    // Q1 is always the last page.
    if (m_page == WizardPage::Q1) return {.back = true, .finish = true};
    // On a remote link the Q1 values are not written: the page before Q1 finishes the wizard.
    const bool lastBeforeQ1 = following() == WizardPage::Q1;
    // On a remote link, the page whose following page is Q1 shows Finish instead of Next, so
    // next() refuses there.
    if (remote() && lastBeforeQ1) return {.back = true, .finish = true};
    return {.back = true, .next = true};
}

bool CCommissionWiz::next() {
    // next() refuses whenever the page shows no Next, including on a Finish page.
    if (!buttons().next) return false;
    const auto page = following();
    if (!page) return false;
    m_page = *page;
    return true;
}

bool CCommissionWiz::back() {
    if (!buttons().back) return false;
    if (m_page == WizardPage::Q1) {
        // Back from Q1 is fixed rather than taken from the list, because System may have jumped
        // over pages to reach Q1.
        m_page = m_form == WizardForm::Full ? WizardPage::System : WizardPage::RfDelays;
        return true;
    }
    const auto pages = pagesOf(m_form);
    const auto at = std::find(pages.begin(), pages.end(), m_page);
    if (at == pages.end() || at == pages.begin()) return false;
    m_page = *(at - 1);
    return true;
}

CheckResult CCommissionWiz::storeGps(const GpsEntry& entry) {
    return commissioning::storeGps(entry, m_imperial, m_gps, *m_services.strings);
}
CheckResult CCommissionWiz::storeBts(const BtsEntry& entry) {
    auto failed = commissioning::storeBts(entry, m_imperial, m_bts, *m_services.strings);
    // A failing entry leaves the calculator targets as they were; a CheckResult that tests true is
    // a failure.
    if (!failed) {
        // The reference BTS antenna is the GSM antenna delay calculator's target.
        m_targetLatitudes[0] = m_bts.latitude;
        m_targetLongitudes[0] = m_bts.longitude;
    }
    return failed;
}
CheckResult CCommissionWiz::storeNeighbours(
    std::span<const NeighbourEntry, kNeighbourRows> entries) {
    auto failed =
        commissioning::storeNeighbours(entries, m_imperial, m_neighbours, *m_services.strings);
    if (!failed) {
        // The neighbour antennas are the targets of the RTD rows' calculations.
        for (std::size_t k = 1; k <= kNeighbourRows; ++k) {
            m_targetLatitudes[k] = m_neighbours[k - 1].latitude;
            m_targetLongitudes[k] = m_neighbours[k - 1].longitude;
        }
    }
    return failed;
}
CheckResult CCommissionWiz::storeRf(const RfEntry& entry) {
    return commissioning::storeRf(entry, m_rf, *m_services.strings);
}
CheckResult CCommissionWiz::storeRtd(const RtdEntry& entry) {
    return commissioning::storeRtd(entry, m_rtd, *m_services.strings);
}
CheckResult CCommissionWiz::storeSystem(const SystemEntry& entry) {
    return commissioning::storeSystem(entry, m_system, *m_services.strings);
}
CheckResult CCommissionWiz::storeQ1(std::string_view address, int speedIndex) {
    return commissioning::storeQ1(address, speedIndex, m_q1, *m_services.strings);
}

std::optional<AssignFailure> CCommissionWiz::copyToRecords() {
    using V = records::FieldValue;
    const auto i = [](std::int64_t v) { return V{v}; };
    WizardRecords& r = *m_records;

    // The GPS time is set through the record's setters, apart from the field assignments below.
    r.gps.setYear(m_gps.time.year);
    r.gps.setMonth(m_gps.time.month);
    r.gps.setDay(m_gps.time.day);
    r.gps.setHour(m_gps.time.hour);
    r.gps.setMinute(m_gps.time.minute);
    r.gps.setSecond(m_gps.time.second);
    // Every value of the page is sent: the position, the receiver mode with its configuration
    // block, and the self-survey time.
    const std::vector<FieldAssignment> gps = {
        {"latitude", V{m_gps.latitude}},
        {"longitude", V{m_gps.longitude}},
        {"altitude", i(m_gps.altitude)},
        {"receiverMode", i(m_gps.modeCode())},
        {"useAsSurveyed", i(m_gps.useAsSurveyed ? 1 : 0)},
        {"receiverConfig", std::nullopt},
        {"selfSurveyTime", i(m_gps.selfSurveyTime)},
    };
    const std::vector<FieldAssignment> gsm = {{"band", i(m_band)}};
    const std::vector<FieldAssignment> rf = {
        {"gpsAntennaDelay", i(m_rf.gpsAntennaDelay)},
        {"gsmAntennaDelay", i(m_rf.gsmAntennaDelay)},
        {"frameClockDelay", i(m_rf.frameClockDelay)},
        {"extFrameClockDelay", i(m_rf.extFrameClockDelay)},
    };
    // The RTD record gets channelCount followed by the pairs ci1, delay1 up to ci15, delay15.
    std::vector<FieldAssignment> rtd = {{"channelCount", i(m_rtd.channels)}};
    for (std::size_t k = 1; k <= kNeighbourRows; ++k) {
        rtd.push_back({"ci" + std::to_string(k), i(m_rtd.rows[k - 1].ci)});
        rtd.push_back({"delay" + std::to_string(k), i(m_rtd.rows[k - 1].delay)});
    }
    // This is the inverse of the decoding in Prefill: alarms off give 0, on with index 0 give 1,
    // otherwise 2.
    const int alarmCode = !m_system.alarms ? 0 : m_system.btsTypeIndex == 0 ? 1 : 2;
    std::vector<FieldAssignment> system = {
        {"autoClockOutput", i(m_system.clockOutput ? 1 : 0)},
        {"btsType", i(m_system.btsTypeIndex + 2)},
        {"frameNumberOffset",
         i(m_system.frameNumberOffset == kNoFrameNumberOffset ? 0 : m_system.frameNumberOffset)},
        {"timeSlotOffset", i(m_system.timeSlotOffset)},
    };
    for (std::size_t k = 0; k < kSystemChannels; ++k)
        system.push_back({"neighbour" + std::to_string(k + 1), i(m_system.channels[k])});
    system.push_back({"alarms", i(alarmCode)});
    const std::vector<FieldAssignment> q1 = {
        {"q1Address", i(m_q1.address)},
        {"q1Speed", i(m_q1.speedIndex + 3)},
    };

    // Records are assigned in this order, and the first failure stops the loop; the records before
    // it have already taken their values.
    const std::pair<records::CDataClass*, const std::vector<FieldAssignment>*> all[] = {
        {&r.gps, &gps}, {&r.gsm, &gsm},       {&r.rf, &rf},
        {&r.rtd, &rtd}, {&r.system, &system}, {&r.q1, &q1},
    };
    for (const auto& [record, assignments] : all)
        if (auto failed = assignFields(*record, *assignments)) return failed;
    return std::nullopt;
}

bool CCommissionWiz::Commission() {
    // A run that is still going refuses a second one.
    if (m_progress && m_progress->result() == CCommissionDlg::Result::Running) return false;
    m_records = std::make_unique<WizardRecords>(m_services.records);
    if (const auto failed = copyToRecords()) {
        // After a failed copy the records are dropped, so records() returns null. The warning is
        // filled in with the field, the value and its limits.
        m_records.reset();
        if (m_services.prompt != nullptr)
            m_services.prompt->inform(
                core::fillIn(m_services.strings->text(core::strings::kWizardValueRange),
                             {failed->field, failed->value, numberText(failed->min),
                              numberText(failed->max)}),
                core::PromptIcon::Warning);
        return false;
    }
    // The progress dialog is made once and reused by later runs.
    if (!m_progress) m_progress = std::make_unique<CCommissionDlg>(*m_services.records.loop);
    // The callback captures this, so runEnded reaches the wizard when the run ends.
    m_progress->start(*m_records, remote(),
                      [this](CCommissionDlg::Result result) { runEnded(result); });
    return true;
}

void CCommissionWiz::abort() {
    if (m_progress) m_progress->abort();
}

void CCommissionWiz::runEnded(CCommissionDlg::Result result) {
    // Any result other than Written, whether failed or aborted, is reported and written as a
    // failure.
    if (result != CCommissionDlg::Result::Written) {
        if (m_services.prompt != nullptr)
            m_services.prompt->inform(
                m_services.strings->text(core::strings::kCommissioningProblems),
                core::PromptIcon::Error);
        WriteReportContent(false);
        if (m_services.runEnded) m_services.runEnded(false);
        return;
    }
    // Without a User Information callback the wizard goes straight on, and the last run's texts
    // stay.
    if (m_services.askUserInformation)
        m_services.askUserInformation();
    else
        userInformationDone(std::nullopt);
}

void CCommissionWiz::userInformationDone(std::optional<UserInformation> info) {
    // On Cancel the previous run's texts are kept in the report.
    if (info) m_user = std::move(*info);
    WriteReportContent(true);
    if (m_services.runEnded) m_services.runEnded(true);
}

}  // namespace orvento::commissioning

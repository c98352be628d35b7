/*
 * Tests the dialog models that read from the unit and mostly only show what they read. Each test
 * runs on a DialogRig whose UnitSide answers the requests the model puts on the fake link. A typed
 * suite checks eight models against the same reading rules: read on open, show once every answer
 * is in, close with 61235 when a read fails late or no link is connected, and unregister from the
 * link when destroyed. Per-model tests then feed chosen field values through serve and check the
 * texts, check marks, selections and enabled states the model shows, and what OK returns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DialogRig.h"
#include "app/dialogs/AdvancedGpsModel.h"
#include "app/dialogs/ClockTimingModel.h"
#include "app/dialogs/GpsParamModel.h"
#include "app/dialogs/GsmParamModel.h"
#include "app/dialogs/RtdCompensationModel.h"
#include "app/dialogs/SystemParamModel.h"
#include "app/dialogs/TimeCalculationModel.h"
#include "app/dialogs/UserInfoModel.h"
#include "app/dialogs/VersionInfoModel.h"

namespace orvento::app {
namespace {

using test::DialogRig;
using test::FieldValues;
using Kind = Outcome::Kind;

// A rig for every dialog that reads, each opened as from the Maintenance menu.
template <class Model>
std::unique_ptr<DialogRig<Model>> makeRig() {
    // The extra constructor arguments follow fullControl. GpsParamModel gets the advanced flag set
    // and a measure setting that answers "0", which gives metres in the altitude cases below.
    // UserInfoModel gets View mode so that it reads. Every other model needs no extra argument.
    if constexpr (std::is_same_v<Model, GpsParamModel>)
        return std::make_unique<DialogRig<Model>>(true, true,
                                                  [] { return std::optional<std::string>("0"); });
    else if constexpr (std::is_same_v<Model, UserInfoModel>)
        return std::make_unique<DialogRig<Model>>(true, UserInfoModel::Mode::View);
    else
        return std::make_unique<DialogRig<Model>>();
}

// An empty fixture: each typed test builds its own rig through makeRig, so the fixture only
// carries TypeParam.
template <class Model>
class ReadingDialog : public ::testing::Test {};

using ReadingDialogs =
    ::testing::Types<GpsParamModel, GsmParamModel, TimeCalculationModel, SystemParamModel,
                     UserInfoModel, VersionInfoModel, RtdCompensationModel, ClockTimingModel>;
// Each TYPED_TEST below runs once for every model in this list.
TYPED_TEST_SUITE(ReadingDialog, ReadingDialogs);

// Nothing of the unit shows: no text, no check mark, no selection, no date.
template <class Model>
void expectNothingShown(const Model& model) {
    // Buttons hold no value from the unit, and GpsParamModel's altitude unit label is set from the
    // measure setting before any read. Both are skipped, and every other control must still hold
    // its empty defaults.
    for (const DialogControl& c : model.controls()) {
        if (c.kind == ControlKind::Button) continue;
        if (c.id == GpsParamModel::kAltitudeUnit && std::is_same_v<Model, GpsParamModel>) continue;
        EXPECT_EQ(c.text, "") << c.id;
        EXPECT_FALSE(c.checked) << c.id;
        EXPECT_EQ(c.selection, -1) << c.id;
        EXPECT_FALSE(c.date.has_value()) << c.id;
    }
}

TYPED_TEST(ReadingDialog, ReadsOnOpeningAndShowsTheValuesWithOkEnabled) {
    auto rig = makeRig<TypeParam>();
    EXPECT_FALSE(rig->model->okEnabled());
    EXPECT_TRUE(rig->model->open().isNone());
    EXPECT_EQ(rig->link.receivers.size(), 1u);
    EXPECT_FALSE(rig->link.sent.empty());
    // With no values given, serve answers each read with zeros and empty texts, which is enough to
    // reach Showing.
    rig->serve();
    EXPECT_EQ(rig->model->phase(), RecordDialog::Phase::Showing);
    EXPECT_TRUE(rig->model->okEnabled());
    EXPECT_TRUE(rig->view.outcomes.empty());
    EXPECT_GE(rig->view.refreshes, 1);
}

TYPED_TEST(ReadingDialog, AReadThatFailsLateClosesWith61235AndShowsNothing) {
    auto rig = makeRig<TypeParam>();
    rig->model->open();
    // The last item fails: the items before it were taken by the record, and still not shown.
    rig->serve({}, {rig->model->data().readList().back()});
    // Exactly one outcome arrives, through the view rather than from open. Its message is the
    // string table's text for the same id.
    ASSERT_EQ(rig->view.outcomes.size(), 1u);
    const Outcome& closed = rig->view.outcomes[0];
    EXPECT_EQ(closed.kind, Kind::CloseWithError);
    EXPECT_EQ(closed.messageId, 61235u);
    EXPECT_EQ(closed.message, rig->strings.text(61235));
    EXPECT_FALSE(rig->model->okEnabled());
    expectNothingShown(*rig->model);
}

TYPED_TEST(ReadingDialog, NoUnitToReadFromClosesWith61235AtOnce) {
    auto rig = makeRig<TypeParam>();
    // With the link disconnected, open fails at once: the outcome comes back from open itself, and
    // no request reaches the link.
    rig->link.connected = false;
    const Outcome opened = rig->model->open();
    EXPECT_EQ(opened.kind, Kind::CloseWithError);
    EXPECT_EQ(opened.messageId, 61235u);
    EXPECT_TRUE(rig->link.sent.empty());
}

TYPED_TEST(ReadingDialog, ClosingTheDialogUnregistersItsRecord) {
    auto rig = makeRig<TypeParam>();
    rig->model->open();
    // Destroying the model stands for closing the dialog. Its record must remove the window it
    // added, which leaves the receiver list empty.
    rig->model.reset();
    EXPECT_TRUE(rig->link.receivers.empty());
}

// One altitude case: the measure setting's answer (nullopt when unreadable), the altitude read in
// centimetres, and the expected box text and unit label.
struct AltitudeCase {
    const char* name;
    std::optional<std::string> measure;
    std::int64_t centimetres;
    const char* shown;
    const char* unit;
};

TEST(GpsParamModelTest, AltitudeShowsInTheUnitOfTheRegionalSetting) {
    // 12345 cm is 123.45 m, or 12345 / 30.48 = 405.02 ft to two places, and 3048 cm is exactly 100
    // ft. Only "0" selects metres. An unreadable setting shows the metre label but leaves the
    // value box empty.
    const AltitudeCase cases[] = {
        {"feet", "1", 12345, "405.02", "ft."},
        {"metres", "0", 12345, "123.45", "m"},
        {"metres below sea level", "0", -250, "-2.50", "m"},
        {"any other value is feet", "2", 3048, "100.00", "ft."},
        {"unreadable setting leaves the box empty", std::nullopt, 12345, "", "m"},
    };
    for (const AltitudeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Advanced is false here. The lambda captures the case by reference, so each rig reads its
        // own case's setting.
        DialogRig<GpsParamModel> rig(true, false, [&c] { return c.measure; });
        EXPECT_EQ(rig.model->text(GpsParamModel::kAltitudeUnit), c.unit);
        rig.model->open();
        rig.serve({{"altitude", c.centimetres}});
        EXPECT_EQ(rig.model->text(GpsParamModel::kAltitude), c.shown);
    }
}

TEST(GpsParamModelTest, ShowsPositionAndSurveyFlagsDisabled) {
    DialogRig<GpsParamModel> rig(true, false, [] { return std::optional<std::string>("0"); });
    rig.model->open();
    // Latitude and longitude are Coordinate fields, so readValue multiplies them by the field's
    // scale into integers, and the model must turn them back into the same degrees. receiverMode 2
    // must show Start survey checked and Use as surveyed clear.
    rig.serve({{"latitude", 60.25}, {"longitude", -24.5}, {"receiverMode", std::int64_t{2}}});
    const DialogControl* latitude = rig.model->find(GpsParamModel::kLatitude);
    EXPECT_DOUBLE_EQ(latitude->degrees, 60.25);
    EXPECT_EQ(latitude->text, "60.25");
    EXPECT_EQ(rig.model->text(GpsParamModel::kLongitude), "-24.5");
    EXPECT_TRUE(rig.model->find(GpsParamModel::kStartSurvey)->checked);
    EXPECT_FALSE(rig.model->find(GpsParamModel::kUseAsSurveyed)->checked);
    for (int id : {GpsParamModel::kLatitude, GpsParamModel::kAltitude, GpsParamModel::kStartSurvey,
                   GpsParamModel::kSurveyTime})
        EXPECT_FALSE(rig.model->isEnabled(id)) << id;
    // The dialog only displays, so OK closes at once and puts nothing on the link.
    EXPECT_EQ(rig.model->ok().kind, Kind::Close);
    EXPECT_TRUE(rig.link.sent.empty());
}

TEST(GpsParamModelTest, AdvancedButtonShowsOnlyInAdvancedMode) {
    for (bool advanced : {false, true}) {
        // The MeasureSetting is default-constructed here, so the Advanced button's visibility
        // depends only on the advanced flag.
        DialogRig<GpsParamModel> rig(true, advanced, GpsParamModel::MeasureSetting{});
        EXPECT_EQ(rig.model->find(GpsParamModel::kAdvanced)->visible, advanced);
    }
}

TEST(AdvancedGpsModelTest, OkStoresTheFiveSetupStringsInTheGpsRecordAndSendsNothing) {
    DialogRig<GpsParamModel> rig(true, true, GpsParamModel::MeasureSetting{});
    rig.model->open();
    rig.serve();
    // AdvancedGpsModel edits the GPS record that setupTarget exposes, so the result of its OK is
    // checked through rig.model->data() rather than on the link.
    AdvancedGpsModel advanced(rig.strings, rig.model->setupTarget());
    for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(advanced.text(AdvancedGpsModel::kSetup1 + n), "");
        EXPECT_EQ(advanced.find(AdvancedGpsModel::kSetup1 + n)->textLimit, 81);
        advanced.setText(AdvancedGpsModel::kSetup1 + n, "$PSET," + std::to_string(n + 1));
    }
    EXPECT_EQ(advanced.ok().kind, Kind::Close);
    const auto& strings = rig.model->data().setupStrings();
    EXPECT_EQ(strings[0], "$PSET,1");
    EXPECT_EQ(strings[4], "$PSET,5");
    // OK queues one item per setup string, in order, without sending any of them. Running the loop
    // afterwards shows that no request leaves.
    EXPECT_EQ(rig.model->data().writeQueue(),
              (std::vector<std::uint16_t>{0x200C, 0x200D, 0x200E, 0x200F, 0x2010}));
    rig.loop.runUntilIdle();
    EXPECT_TRUE(rig.link.sent.empty());
}

TEST(AdvancedGpsModelTest, ATextOverItsLimitIsRefusedAndNothingStored) {
    DialogRig<GpsParamModel> rig(true, true, GpsParamModel::MeasureSetting{});
    AdvancedGpsModel advanced(rig.strings, rig.model->setupTarget());
    // 82 characters is one past the 81-character textLimit of each setup box. The refusal names
    // the limit, puts the focus on the third box and queues nothing.
    advanced.setText(AdvancedGpsModel::kSetup1 + 2, std::string(82, 'x'));
    const Outcome refused = advanced.ok();
    EXPECT_EQ(refused.kind, Kind::Error);
    EXPECT_EQ(refused.messageId, core::strings::kTextTooLong);
    EXPECT_NE(refused.message.find("81"), std::string::npos) << refused.message;
    EXPECT_EQ(refused.focus, AdvancedGpsModel::kSetup1 + 2);
    EXPECT_TRUE(rig.model->data().writeQueue().empty());
}

TEST(GsmParamModelTest, TheButtonOfTheUnitsBandIsSelected) {
    // Band 0 checks the 900 button and band 1 the 850 button. Any other code, such as 7, checks
    // neither. The 850 button is disabled in every case.
    for (std::int64_t band : {0, 1, 7}) {
        DialogRig<GsmParamModel> rig;
        rig.model->open();
        rig.serve({{"band", band}});
        EXPECT_EQ(rig.model->find(GsmParamModel::kBand900)->checked, band == 0) << band;
        EXPECT_EQ(rig.model->find(GsmParamModel::kBand850)->checked, band == 1) << band;
        EXPECT_FALSE(rig.model->isEnabled(GsmParamModel::kBand850));
    }
}

TEST(TimeCalculationModelTest, ShowsTheDelaysAndValues) {
    DialogRig<TimeCalculationModel> rig;
    rig.model->open();
    // The values are plain integers shown as decimal texts, including the negative GSM delay.
    rig.serve({{"gpsAntennaDelay", std::int64_t{120}},
               {"gsmAntennaDelay", std::int64_t{-15}},
               {"frameClockDelay", std::int64_t{2000}},
               {"extFrameClockDelay", std::int64_t{0}},
               {"dacValue", std::int64_t{32768}},
               {"atCorrection", std::int64_t{7}}});
    using M = TimeCalculationModel;
    EXPECT_EQ(rig.model->text(M::kGpsAntennaDelay), "120");
    EXPECT_EQ(rig.model->text(M::kGsmAntennaDelay), "-15");
    EXPECT_EQ(rig.model->text(M::kFrameClockDelay), "2000");
    EXPECT_EQ(rig.model->text(M::kExtFrameClockDelay), "0");
    EXPECT_EQ(rig.model->text(M::kDacValue), "32768");
    EXPECT_EQ(rig.model->text(M::kAtCorrection), "7");
    EXPECT_FALSE(rig.model->isEnabled(M::kFrameClockDelay));
    // OK closes without writing, even though the values are shown.
    EXPECT_EQ(rig.model->ok().kind, Kind::Close);
    EXPECT_TRUE(rig.link.sent.empty());
}

TEST(TimeCalculationModelTest, OkRefusesAFrameClockDelayAbove2000) {
    // 2001 is one above the limit. Whichever delay carries it gets the refusal's focus, and the
    // other delay is read as 0.
    for (const char* field : {"frameClockDelay", "extFrameClockDelay"}) {
        DialogRig<TimeCalculationModel> rig;
        rig.model->open();
        rig.serve({{field, std::int64_t{2001}}});
        const Outcome refused = rig.model->ok();
        EXPECT_EQ(refused.kind, Kind::Error) << field;
        EXPECT_EQ(refused.message, "Enter an integer between 0 and 2000.");
        EXPECT_EQ(refused.focus, std::string(field) == "frameClockDelay"
                                     ? TimeCalculationModel::kFrameClockDelay
                                     : TimeCalculationModel::kExtFrameClockDelay);
    }
}

// Answer values for the system record with the given clock output flag. Neighbours 1 to 16 get 10,
// 20, … 160, so their order shows in the joined list.
FieldValues systemValues(std::int64_t autoClockOutput) {
    FieldValues v = {{"autoClockOutput", autoClockOutput},
                     {"alarms", std::int64_t{2}},
                     {"frameNumberOffset", std::int64_t{17}},
                     {"btsType", std::int64_t{4}},
                     {"timeSlotOffset", std::int64_t{3}}};
    for (int i = 1; i <= 16; ++i)
        v["neighbour" + std::to_string(i)] = std::int64_t{i * 10};
    return v;
}

TEST(SystemParamModelTest, FrameNumberOffsetShows255WhileTheClockOutputIsOff) {
    for (std::int64_t clockOutput : {0, 1}) {
        DialogRig<SystemParamModel> rig;
        rig.model->open();
        rig.serve(systemValues(clockOutput));
        // With the clock output off (0) the box shows 255 in place of the read offset 17. With it
        // on (1) the box shows 17.
        EXPECT_EQ(rig.model->text(SystemParamModel::kFrameNumberOffset),
                  clockOutput == 0 ? "255" : "17");
        EXPECT_EQ(rig.model->find(SystemParamModel::kClockOutputOn)->checked, clockOutput == 1);
        EXPECT_EQ(rig.model->find(SystemParamModel::kClockOutputOff)->checked, clockOutput == 0);
    }
}

TEST(SystemParamModelTest, ShowsBtsTypeAlarmsAndNeighboursDisabled) {
    DialogRig<SystemParamModel> rig;
    rig.model->open();
    rig.serve(systemValues(1));
    using M = SystemParamModel;
    const DialogControl* bts = rig.model->find(M::kBtsType);
    // Code 4 maps to the third of the six entries.
    EXPECT_EQ(bts->selection, 2);
    EXPECT_EQ(bts->items.size(), 6u);
    EXPECT_TRUE(rig.model->find(M::kAlarmsOn)->checked);  // alarms 2 are on
    EXPECT_FALSE(rig.model->find(M::kAlarmsOff)->checked);
    EXPECT_EQ(rig.model->text(M::kNeighbourList),
              "10,20,30,40,50,60,70,80,90,100,110,120,130,140,150,160");
    EXPECT_EQ(rig.model->text(M::kTimeSlotOffset), "3");
    for (int id : {M::kBtsType, M::kAlarmsOn, M::kClockOutputOff, M::kFrameNumberOffset,
                   M::kNeighbourList, M::kTimeSlotOffset})
        EXPECT_FALSE(rig.model->isEnabled(id)) << id;
    // The radios are disabled: a click that reaches the model anyway changes nothing.
    rig.model->click(M::kClockOutputOff);
    EXPECT_TRUE(rig.model->find(M::kClockOutputOn)->checked);
    EXPECT_EQ(rig.model->ok().kind, Kind::Close);
}

TEST(SystemParamModelTest, ABtsTypeOutsideTheListSelectsNothing) {
    // Codes below the list, just above it and far beyond it all leave the selection at -1.
    for (std::int64_t code : {0, 1, 8, 255}) {
        DialogRig<SystemParamModel> rig;
        rig.model->open();
        FieldValues v = systemValues(1);
        v["btsType"] = code;
        rig.serve(v);
        EXPECT_EQ(rig.model->find(SystemParamModel::kBtsType)->selection, -1) << code;
    }
}

TEST(SystemParamModelTest, OkRefusesATimeSlotOffsetAbove7) {
    DialogRig<SystemParamModel> rig;
    rig.model->open();
    FieldValues v = systemValues(1);
    // 8 is one past the 0 to 7 range, and the refusal puts the focus on the time slot offset box.
    v["timeSlotOffset"] = std::int64_t{8};
    rig.serve(v);
    const Outcome refused = rig.model->ok();
    EXPECT_EQ(refused.kind, Kind::Error);
    EXPECT_EQ(refused.message, "Enter an integer between 0 and 7.");
    EXPECT_EQ(refused.focus, SystemParamModel::kTimeSlotOffset);
}

TEST(VersionInfoModelTest, ShowsTheVersionsAndADashedSerialNumberForTheByte0xFF) {
    struct Case {
        const char* serial;
        const char* shown;
    };
    // Only a serial that is exactly the single byte 0xFF is shown as "--". Two such bytes, an
    // empty serial or an ordinary text are shown as read.
    for (const Case& c : {Case{"\xFF", "--"}, Case{"LMU-00417", "LMU-00417"}, Case{"", ""},
                          Case{"\xFF\xFF", "\xFF\xFF"}}) {
        DialogRig<VersionInfoModel> rig;
        rig.model->open();
        rig.serve({{"softwareVersion", std::string("LMU SW 4.5.158100")},
                   {"dspVersion", std::string("DSP 2.1")},
                   {"serialNumber", std::string(c.serial)}});
        EXPECT_EQ(rig.model->text(VersionInfoModel::kSerialNumber), c.shown);
        EXPECT_EQ(rig.model->text(VersionInfoModel::kSoftwareVersion), "LMU SW 4.5.158100");
        EXPECT_EQ(rig.model->text(VersionInfoModel::kDspVersion), "DSP 2.1");
        // This dialog has no Cancel control at all.
        EXPECT_EQ(rig.model->find(kIdCancel), nullptr);
    }
}

}  // namespace
}  // namespace orvento::app

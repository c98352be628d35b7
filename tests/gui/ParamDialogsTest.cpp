// The parameter dialogs of the Maintenance menu against a fake link on the test loop: what the
// widgets show, what the user's edits do and how each dialog ends.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "DialogRig.h"
#include "DialogTestSupport.h"
#include "gui/ClockTimingDlg.h"
#include "gui/GCLatLongAbstractBase.h"
#include "gui/GPSAdvParamDlg.h"
#include "gui/GPSParamDlg.h"
#include "gui/GSMParamDlg.h"
#include "gui/RFParamDlg.h"
#include "gui/RTDCompensationDlg.h"
#include "gui/SystemParamDlg.h"
#include "gui/UserInfoDlg.h"
#include "gui/VersionInfoDlg.h"

namespace orvento::gui {
namespace {

using app::test::FieldValues;

// A gauge that only exists.
struct NullGauge final : records::ProgressGauge {
    // These overrides do nothing, so a dialog can drive its gauge without any status bar.
    void step() override {}
    void setPosition(int) override {}
};

// A dialog of type Dialog on a fake link: the unit's side is played by the test, message boxes go
// to a recording prompt and the status-bar gauges are counted.
template <class Dialog>
struct Rig {
    // Makes the dialog, with the link up or down as the test set it.
    template <class... Args>
    void create(bool fullControl, Args&&... args) {
        // Every gauge the dialog asks for goes through this callback, which counts it in
        // gaugesMade and hands back a NullGauge. fullControl goes into the dialog context, and any
        // further arguments go straight to the dialog's constructor.
        dialog = std::make_unique<Dialog>(
            ParamDialogContext{
                app::DialogContext{records::RecordContext{&loop, main.handle(), &link,
                                                          [this](std::string_view, int, int, int) {
                                                              ++gaugesMade;
                                                              return std::make_unique<NullGauge>();
                                                          }},
                                   strings, fullControl},
                prompt},
            std::forward<Args>(args)...);
    }

    // Opens the dialog as a window-modal one and lets it start its read.
    void open() {
        // The dialog is opened window-modal without blocking, and settle() then lets its first
        // read go out.
        dialog->open();
        settle();
    }
    void settle() {
        // Qt events run first, then the test loop until it is idle, then Qt events again, so work
        // the loop posts reaches the widgets before a check.
        QCoreApplication::processEvents();
        loop.runUntilIdle();
        QCoreApplication::processEvents();
    }
    std::vector<std::uint16_t> serve(const FieldValues& values = {},
                                     const std::set<std::uint16_t>& failing = {},
                                     const std::set<std::uint16_t>& refused = {}) {
        // The unit side answers the fields the dialog's model asks for, using the given values.
        // Ids in failing fail on reading and ids in refused are turned down on writing; the ids
        // actually written are returned once everything has settled.
        auto written = unit.serve(dialog->model().data().fields(), values, failing, refused);
        settle();
        return written;
    }

    QWidget* widget(int id) const { return dialog->control(id); }
    QLineEdit* edit(int id) const { return qobject_cast<QLineEdit*>(widget(id)); }
    // A line edit is tried first, then a label. Any other control gives a placeholder naming the
    // id, so a failed comparison shows which control had no text.
    QString text(int id) const {
        if (auto* e = edit(id)) return e->text();
        if (auto* l = qobject_cast<QLabel*>(widget(id))) return l->text();
        return QStringLiteral("<no text control %1>").arg(id);
    }
    // The id must name a button, since the cast result is used without a check.
    bool checked(int id) const { return qobject_cast<QAbstractButton*>(widget(id))->isChecked(); }
    // Replaces a box's text as the user does: select all, type.
    void type(int id, const QString& text) {
        // Selecting all and typing replaces the text through the widget's own key handling, so its
        // length limit and validation apply as they would for a user.
        edit(id)->selectAll();
        QTest::keyClicks(edit(id), text);
    }
    void click(int id) {
        QTest::mouseClick(qobject_cast<QAbstractButton*>(widget(id)), Qt::LeftButton);
        settle();
    }
    // The user leaves a box (Tab to the next one).
    void leave(int id) {
        // The focus-out event is sent straight to the widget without moving the focus, so only the
        // dialog's leave handling runs before settle().
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(widget(id), &out);
        settle();
    }
    std::vector<test::RecordingPrompt::Asked> asked() const { return prompt.asked(); }

    // The loop is declared first because the main window and the unit side are built on it. The
    // dialog is declared last, so it is destroyed before everything it refers to.
    core::TestLoop loop;
    app::test::MainWindow main{loop};
    app::test::FakeLink link;
    app::test::UnitSide unit{loop, link};
    core::StringTable strings;
    test::RecordingPrompt prompt;
    int gaugesMade = 0;
    std::unique_ptr<Dialog> dialog;
};

app::GpsParamModel::MeasureSetting measure(std::optional<std::string> setting) {
    // The returned callable yields the same setting on every call, including nullopt for a setting
    // that cannot be read.
    return [setting] { return setting; };
}

// Each reading dialog as the Maintenance menu opens it.
template <class Dialog>
std::unique_ptr<Rig<Dialog>> makeRig(bool linkUp = true) {
    auto rig = std::make_unique<Rig<Dialog>>();
    // The link state is set before create, so the dialog sees it from the start.
    rig->link.connected = linkUp;
    if constexpr (std::is_same_v<Dialog, CGPSParamDlg>)
        rig->create(true, true, measure("0"));
    else if constexpr (std::is_same_v<Dialog, CUserInfoDlg>)
        rig->create(true, CUserInfoDlg::Mode::View);
    else
        rig->create(true);
    return rig;
}

template <class Dialog>
class ReadingDialog : public ::testing::Test {};

using ReadingDialogs =
    ::testing::Types<CGPSParamDlg, CGSMParamDlg, CRFParamDlg, CSystemParamDlg, CUserInfoDlg,
                     CVersionInfoDlg, CRTDCompensationDlg, CClockTimingDlg>;
// Every test below runs once for each dialog type in the list.
TYPED_TEST_SUITE(ReadingDialog, ReadingDialogs);

TYPED_TEST(ReadingDialog, ReadsOnOpeningThenEnablesOkWithTheGaugeShown) {
    auto rig = makeRig<TypeParam>();
    rig->open();
    EXPECT_FALSE(rig->widget(app::kIdOk)->isEnabled());
    // Opening registers exactly one receiver on the link, and OK stays disabled until the answer
    // is served.
    EXPECT_EQ(rig->link.receivers.size(), 1u);
    rig->serve();
    EXPECT_TRUE(rig->dialog->isVisible());
    EXPECT_TRUE(rig->widget(app::kIdOk)->isEnabled());
    EXPECT_TRUE(rig->asked().empty());
    // A successful read makes exactly one gauge.
    EXPECT_EQ(rig->gaugesMade, 1);  // the read's progress in the status bar
}

TYPED_TEST(ReadingDialog, AReadFailureClosesWith61235AndShowsNothing) {
    auto rig = makeRig<TypeParam>();
    rig->open();
    // Only the last field the dialog reads fails, so the earlier fields were read; even so, every
    // line edit must stay empty afterwards.
    rig->serve({}, {rig->dialog->model().data().readList().back()});
    EXPECT_FALSE(rig->dialog->isVisible());
    EXPECT_EQ(rig->dialog->result(), QDialog::Rejected);
    ASSERT_EQ(rig->asked().size(), 1u);
    EXPECT_EQ(rig->asked()[0].text, rig->strings.text(61235));
    EXPECT_EQ(rig->asked()[0].icon, core::PromptIcon::Error);
    for (const app::DialogControl& c : rig->dialog->dialogModel().controls()) {
        if (auto* e = rig->edit(c.id)) {
            EXPECT_EQ(e->text(), "") << c.id;
        }
    }
}

TYPED_TEST(ReadingDialog, WithoutALinkItClosesWith61235AsSoonAsItRuns) {
    // With the link down, the dialog closes with 61235 as soon as it opens, without serving
    // anything.
    auto rig = makeRig<TypeParam>(false);
    rig->open();
    EXPECT_FALSE(rig->dialog->isVisible());
    EXPECT_EQ(rig->dialog->result(), QDialog::Rejected);
    ASSERT_EQ(rig->asked().size(), 1u);
    EXPECT_EQ(rig->asked()[0].text, rig->strings.text(61235));
}

TYPED_TEST(ReadingDialog, EscapeWhileReadingClosesAndTheLateAnswerIsDropped) {
    auto rig = makeRig<TypeParam>();
    rig->open();
    // Escape comes while the read is still pending. The answer served afterwards must bring no
    // prompt.
    QTest::keyClick(rig->dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(rig->dialog->isVisible());
    EXPECT_EQ(rig->dialog->result(), QDialog::Rejected);
    rig->serve();
    EXPECT_TRUE(rig->asked().empty());
}

// ---- GPS ----

TEST(GPSParamDlgTest, AltitudeShowsInTheUnitOfTheMeasurementSetting) {
    struct Case {
        const char* name;
        std::optional<std::string> setting;
        const char* altitude;
        const char* unit;
    };
    // The expected texts fit 12345 hundredths: 123.45 m in metric, and 123.45 × 3.28084 ≈ 405.02
    // in feet. An unreadable setting leaves the box empty and keeps the metre unit.
    const Case cases[] = {
        {"imperial", "1", "405.02", "ft."},
        {"metric", "0", "123.45", "m"},
        {"unreadable setting", std::nullopt, "", "m"},
    };
    for (const Case& c : cases) {
        Rig<CGPSParamDlg> rig;
        // The second argument is the advanced flag, as the advanced-mode test below shows, so
        // these dialogs open in normal mode.
        rig.create(true, false, measure(c.setting));
        rig.open();
        rig.serve({{"altitude", std::int64_t{12345}}});
        EXPECT_EQ(rig.text(app::GpsParamModel::kAltitude), c.altitude) << c.name;
        EXPECT_EQ(rig.text(app::GpsParamModel::kAltitudeUnit), c.unit) << c.name;
        EXPECT_FALSE(rig.widget(app::GpsParamModel::kAltitude)->isEnabled()) << c.name;
    }
}

TEST(GPSParamDlgTest, ShowsPositionAndSurveyDisabledWithEmptyPickers) {
    Rig<CGPSParamDlg> rig;
    rig.create(true, false, measure("0"));
    rig.open();
    // Receiver mode 2: a self survey starts after the next reset.
    rig.serve({{"latitude", 60.25}, {"longitude", -24.5}, {"receiverMode", std::int64_t{2}}});
    using M = app::GpsParamModel;
    // Latitude and longitude use the degree widget rather than a line edit, so their values are
    // read through value().
    auto* latitude = qobject_cast<CGCLatLongAbstractBase*>(rig.widget(M::kLatitude));
    auto* longitude = qobject_cast<CGCLatLongAbstractBase*>(rig.widget(M::kLongitude));
    ASSERT_NE(latitude, nullptr);
    ASSERT_NE(longitude, nullptr);
    EXPECT_DOUBLE_EQ(latitude->value(), 60.25);
    EXPECT_DOUBLE_EQ(longitude->value(), -24.5);
    EXPECT_TRUE(latitude->isReadOnly());
    EXPECT_EQ(rig.text(M::kSurveyTime), "0");  // the record does not read the survey time
    EXPECT_TRUE(rig.checked(M::kStartSurvey));
    EXPECT_FALSE(rig.checked(M::kUseAsSurveyed));
    for (int id : {M::kDate, M::kTime}) {
        auto* picker = qobject_cast<QDateTimeEdit*>(rig.widget(id));
        // With no date served, both pickers hold the binder's no-date value and show blank text.
        EXPECT_EQ(picker->dateTime(), DialogBinder::noDate()) << id;
        EXPECT_EQ(picker->text().trimmed(), "") << id;
    }
    // In normal mode these controls stay disabled, even with full control.
    for (int id : {M::kLatitude, M::kStartSurvey, M::kUseAsSurveyed, M::kSurveyTime, M::kDate})
        EXPECT_FALSE(rig.widget(id)->isEnabled()) << id;
}

TEST(GPSParamDlgTest, AdvancedShowsOnlyInAdvancedMode) {
    for (bool advanced : {false, true}) {
        Rig<CGPSParamDlg> rig;
        rig.create(true, advanced, measure("0"));
        rig.open();
        rig.serve();
        // The Advanced button is visible only when the dialog was created in advanced mode.
        EXPECT_EQ(rig.widget(app::GpsParamModel::kAdvanced)->isVisible(), advanced);
    }
}

TEST(GPSParamDlgTest, AdvancedStoresTheSetupStringsInTheRecordAndSendsNothing) {
    Rig<CGPSParamDlg> rig;
    rig.create(true, true, measure("0"));
    rig.open();
    rig.serve();
    // Clicking Advanced opens a child dialog that the main dialog keeps through advancedDialog().
    rig.click(app::GpsParamModel::kAdvanced);
    CGPSAdvParamDlg* advanced = rig.dialog->advancedDialog();
    ASSERT_NE(advanced, nullptr);
    ASSERT_TRUE(advanced->isVisible());
    auto* setup2 = qobject_cast<QLineEdit*>(advanced->control(app::AdvancedGpsModel::kSetup1 + 1));
    ASSERT_NE(setup2, nullptr);
    // The second setup box accepts at most 81 characters.
    EXPECT_EQ(setup2->maxLength(), 81);
    QTest::keyClicks(setup2, "$PSRF103,00");
    QTest::mouseClick(qobject_cast<QAbstractButton*>(advanced->control(app::kIdOk)),
                      Qt::LeftButton);
    rig.settle();
    // After its OK the child dialog is closed and the pointer is cleared.
    EXPECT_EQ(rig.dialog->advancedDialog(), nullptr);  // closed and gone
    EXPECT_EQ(rig.dialog->model().data().setupStrings()[1], "$PSRF103,00");
    // The setup string only goes into the model's record: nothing goes out on the link and the
    // main dialog stays open.
    EXPECT_TRUE(rig.link.sent.empty());
    EXPECT_TRUE(rig.dialog->isVisible());
}

// ---- GSM, time calculation, system, version ----

TEST(GSMParamDlgTest, TheRecordsBandIsSelected) {
    // Band 0 checks the 900 button and band 1 the 850 button; 7 checks neither.
    for (std::int64_t band : {0, 1, 7}) {
        Rig<CGSMParamDlg> rig;
        rig.create(true);
        rig.open();
        rig.serve({{"band", band}});
        EXPECT_EQ(rig.checked(app::GsmParamModel::kBand900), band == 0) << band;
        EXPECT_EQ(rig.checked(app::GsmParamModel::kBand850), band == 1) << band;
    }
}

// The frame clock delay is served as 2001, one above the limit, so OK is refused without any edit.
TEST(RFParamDlgTest, ShowsTheDelaysAndValuesAndOkRefusesAFrameClockDelayAbove2000) {
    Rig<CRFParamDlg> rig;
    rig.create(true);
    rig.open();
    rig.serve({{"gpsAntennaDelay", std::int64_t{120}},
               {"gsmAntennaDelay", std::int64_t{-15}},
               {"frameClockDelay", std::int64_t{2001}},
               {"dacValue", std::int64_t{32768}},
               {"atCorrection", std::int64_t{7}}});
    using M = app::TimeCalculationModel;
    EXPECT_EQ(rig.text(M::kGpsAntennaDelay), "120");
    EXPECT_EQ(rig.text(M::kGsmAntennaDelay), "-15");
    EXPECT_EQ(rig.text(M::kDacValue), "32768");
    EXPECT_EQ(rig.text(M::kAtCorrection), "7");
    rig.click(app::kIdOk);
    ASSERT_EQ(rig.asked().size(), 1u);
    EXPECT_EQ(rig.asked()[0].text, "Enter an integer between 0 and 2000.");
    // The refused OK leaves the dialog open, with the message as the only prompt.
    EXPECT_TRUE(rig.dialog->isVisible());
}

TEST(SystemParamDlgTest, FrameNumberOffsetShows255WhileTheClockOutputIsOff) {
    for (std::int64_t clockOutput : {0, 1}) {
        Rig<CSystemParamDlg> rig;
        rig.create(true);
        rig.open();
        FieldValues v = {{"autoClockOutput", clockOutput},
                         {"alarms", std::int64_t{2}},
                         {"frameNumberOffset", std::int64_t{17}},
                         {"btsType", std::int64_t{4}}};
        // Sixteen neighbours, numbered 1 to 16, are served so the list text can be checked in
        // full.
        for (int i = 1; i <= 16; ++i)
            v["neighbour" + std::to_string(i)] = std::int64_t{i};
        rig.serve(v);
        using M = app::SystemParamModel;
        // With the clock output off the box shows 255 instead of the served 17.
        EXPECT_EQ(rig.text(M::kFrameNumberOffset), clockOutput == 0 ? "255" : "17");
        EXPECT_EQ(rig.checked(M::kClockOutputOn), clockOutput == 1);
        EXPECT_EQ(rig.checked(M::kClockOutputOff), clockOutput == 0);
        EXPECT_TRUE(rig.checked(M::kAlarmsOn));
        EXPECT_FALSE(rig.checked(M::kAlarmsOff));
        auto* bts = qobject_cast<QComboBox*>(rig.widget(M::kBtsType));
        EXPECT_EQ(bts->count(), 6);
        // The served BTS type 4 is expected to select index 2 out of the six entries.
        EXPECT_EQ(bts->currentIndex(), 2);
        EXPECT_EQ(rig.text(M::kNeighbourList), "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16");
        for (int id : {M::kBtsType, M::kAlarmsOn, M::kClockOutputOff, M::kFrameNumberOffset})
            EXPECT_FALSE(rig.widget(id)->isEnabled()) << id;
    }
}

TEST(VersionInfoDlgTest, ShowsTheVersionsWithADashedMissingSerialNumberAndHasOkOnly) {
    // A serial number that is the single byte 0xFF shows as "--"; any other serial is shown as it
    // is.
    for (const char* serial : {"\xFF", "SN 0042"}) {
        Rig<CVersionInfoDlg> rig;
        rig.create(true);
        rig.open();
        rig.serve({{"softwareVersion", std::string("LMU SW V7 183010")},
                   {"fpgaVersion", std::string("FPGA 2.07")},
                   {"serialNumber", std::string(serial)}});
        using M = app::VersionInfoModel;
        EXPECT_EQ(rig.text(M::kSoftwareVersion), "LMU SW V7 183010");
        EXPECT_EQ(rig.text(M::kFpgaVersion), "FPGA 2.07");
        EXPECT_EQ(rig.text(M::kSerialNumber), serial[0] == '\xFF' ? "--" : serial);
        // The version dialog has no Cancel button, and its OK accepts.
        EXPECT_EQ(test::dialogButton(*rig.dialog, QDialogButtonBox::Cancel), nullptr);
        rig.click(app::kIdOk);
        EXPECT_EQ(rig.dialog->result(), QDialog::Accepted);
    }
}

TEST(VersionInfoDlgTest, ALongVersionTextWidensTheDialogToShowItWhole) {
    Rig<CVersionInfoDlg> rig;
    rig.create(true);
    rig.open();
    const int before = rig.dialog->width();
    // Serving a longer version text has to widen the dialog, until the label is at least as wide
    // as its size hint.
    rig.serve({{"softwareVersion", std::string("LMU SW V7 183010 2009-04-21 build 0042 release")}});
    QWidget* version = rig.widget(app::VersionInfoModel::kSoftwareVersion);
    EXPECT_GT(rig.dialog->width(), before);
    EXPECT_GE(version->width(), version->sizeHint().width());
}

// ---- RTD compensation ----

struct RTDCompensationDlgTest : ::testing::Test {
    RTDCompensationDlgTest() {
        rig.create(true);
        rig.open();
        // A channel count of 0 is served, so every row starts disabled.
        rig.serve({{"channelCount", std::int64_t{0}}});
    }
    // The 15 rows are checked with 1-based numbers. In each row the CI box and the delay box must
    // be enabled together.
    std::vector<int> enabledRows() const {
        std::vector<int> rows;
        for (std::size_t row = 0; row < 15; ++row) {
            const bool ci = rig.widget(app::RtdCompensationModel::ciControl(row))->isEnabled();
            EXPECT_EQ(ci, rig.widget(app::RtdCompensationModel::delayControl(row))->isEnabled());
            if (ci) rows.push_back(static_cast<int>(row) + 1);
        }
        return rows;
    }
    Rig<CRTDCompensationDlg> rig;
};

TEST_F(RTDCompensationDlgTest, TypingThreeChannelsEnablesRowsN1ToN3) {
    EXPECT_TRUE(enabledRows().empty());
    rig.type(app::RtdCompensationModel::kChannelCount, "3");
    EXPECT_EQ(enabledRows(), (std::vector<int>{1, 2, 3}));
    rig.type(app::RtdCompensationModel::kChannelCount, "15");
    // Typing 15 replaces the 3, which enables all 15 rows.
    EXPECT_EQ(enabledRows().size(), 15u);
}

TEST_F(RTDCompensationDlgTest, LeavingABoxOutOfRangeWarnsAndPutsTheFocusBack) {
    struct Case {
        int box;
        const char* typed;
        std::uint32_t message;
        const char* putRight;
    };
    // Two channels are typed first so that the CI box of row 1 is enabled and can take input.
    rig.type(app::RtdCompensationModel::kChannelCount, "2");
    const Case cases[] = {{app::RtdCompensationModel::ciControl(0), "65536", 61297, "65535"},
                          {app::RtdCompensationModel::kChannelCount, "16", 61296, "2"}};
    std::size_t warnings = 0;
    for (const Case& c : cases) {
        rig.type(c.box, c.typed);
        rig.leave(c.box);
        ASSERT_EQ(rig.asked().size(), ++warnings) << c.box;
        EXPECT_EQ(rig.asked().back().icon, core::PromptIcon::Warning);
        // Only the first ten characters are compared with the table entry, so the check still
        // holds if the rest of the shown text differs.
        EXPECT_EQ(rig.asked().back().text.substr(0, 10), rig.strings.text(c.message).substr(0, 10));
        EXPECT_EQ(rig.dialog->focusWidget(), rig.widget(c.box));
        // After the warning the focus is back in the box, with the wrong text selected so the next
        // typing replaces it.
        EXPECT_EQ(rig.edit(c.box)->selectedText(), c.typed);
        // Put right, the box is left without a word.
        rig.type(c.box, c.putRight);
        rig.leave(c.box);
        EXPECT_EQ(rig.asked().size(), warnings) << c.box;
    }
}

// ---- Clock out timing ----

struct ClockTimingDlgTest : ::testing::Test {
    void openWith(bool fullControl) {
        rig.create(fullControl);
        rig.open();
        // The dialog is opened with fix-lost 10, clocks-out 20 and clock-disable 30.
        rig.serve({{"fixLostAlarmTime", std::int64_t{10}},
                   {"clocksOutAlarmTime", std::int64_t{20}},
                   {"clockDisableTime", std::int64_t{30}}});
    }
    using M = app::ClockTimingModel;
    Rig<CClockTimingDlg> rig;
};

TEST_F(ClockTimingDlgTest, ShowsTheTimesEditableOnlyWithFullControl) {
    for (bool full : {true, false}) {
        Rig<CClockTimingDlg> r;
        r.create(full);
        r.open();
        r.serve({{"fixLostAlarmTime", std::int64_t{10}},
                 {"clocksOutAlarmTime", std::int64_t{20}},
                 {"clockDisableTime", std::int64_t{30}}});
        EXPECT_EQ(r.text(M::kFixLostAlarmTime), "10");
        EXPECT_EQ(r.text(M::kClocksOutAlarmTime), "20");
        EXPECT_EQ(r.text(M::kClockDisableTime), "30");
        // The fix-lost time stays disabled even with full control; the other two times and OK
        // follow fullControl.
        EXPECT_FALSE(r.widget(M::kFixLostAlarmTime)->isEnabled());
        for (int id : {M::kClocksOutAlarmTime, M::kClockDisableTime, app::kIdOk})
            EXPECT_EQ(r.widget(id)->isEnabled(), full) << id;
    }
}

TEST_F(ClockTimingDlgTest, OkRefuses61InTheClockDisableBox) {
    openWith(true);
    rig.type(M::kClockDisableTime, "61");
    rig.click(app::kIdOk);
    ASSERT_EQ(rig.asked().size(), 1u);
    EXPECT_EQ(rig.asked()[0].text, "Enter an integer between 0 and 60.");
    EXPECT_EQ(rig.asked()[0].icon, core::PromptIcon::Error);
    EXPECT_TRUE(rig.dialog->isVisible());
    // When OK is refused the focus goes to the offending box, and nothing is written to the link.
    EXPECT_EQ(rig.dialog->focusWidget(), rig.widget(M::kClockDisableTime));
    EXPECT_TRUE(rig.link.sent.empty());
}

TEST_F(ClockTimingDlgTest, AClocksOutTimeEqualToTheFixLostTimeWarnsWith61298) {
    openWith(true);
    // A clocks-out time equal to the fix-lost time of 10 is refused when the box is left.
    rig.type(M::kClocksOutAlarmTime, "10");
    rig.leave(M::kClocksOutAlarmTime);
    ASSERT_EQ(rig.asked().size(), 1u);
    EXPECT_EQ(rig.asked()[0].text, rig.strings.text(61298));
    EXPECT_EQ(rig.asked()[0].icon, core::PromptIcon::Warning);
    EXPECT_EQ(rig.dialog->focusWidget(), rig.widget(M::kClocksOutAlarmTime));
    EXPECT_EQ(rig.edit(M::kClocksOutAlarmTime)->selectedText(), "10");
    // One more than the fix-lost time is fine.
    rig.type(M::kClocksOutAlarmTime, "11");
    rig.leave(M::kClocksOutAlarmTime);
    EXPECT_EQ(rig.asked().size(), 1u);
}

TEST_F(ClockTimingDlgTest, OkWritesBothTimesAndClosesWhenTheUnitTookThem) {
    openWith(true);
    rig.type(M::kClocksOutAlarmTime, "25");
    rig.type(M::kClockDisableTime, "45");
    rig.click(app::kIdOk);
    EXPECT_TRUE(rig.dialog->isVisible());  // until the write is done
    EXPECT_FALSE(rig.widget(app::kIdOk)->isEnabled());
    // The write goes out only when served; the written ids come back in this order.
    EXPECT_EQ(rig.serve(), (std::vector<std::uint16_t>{0x2012, 0x2015}));
    EXPECT_FALSE(rig.dialog->isVisible());
    EXPECT_EQ(rig.dialog->result(), QDialog::Accepted);
    EXPECT_EQ(rig.dialog->model().data().clocksOutAlarmTime(), 25);
    EXPECT_EQ(rig.dialog->model().data().clockDisableTime(), 45);
    // The read and the write each make a gauge.
    EXPECT_EQ(rig.gaugesMade, 2);  // the read's and the write's progress
    EXPECT_TRUE(rig.asked().empty());
}

TEST_F(ClockTimingDlgTest, AFailedWriteShows61236AndStaysOpenWithTheTypedValues) {
    openWith(true);
    rig.type(M::kClockDisableTime, "45");
    rig.click(app::kIdOk);
    // Refusing the clock-disable field, one of the two ids written above, makes the write fail.
    rig.serve({}, {}, {0x2015});
    EXPECT_TRUE(rig.dialog->isVisible());
    ASSERT_EQ(rig.asked().size(), 1u);
    EXPECT_EQ(rig.asked()[0].text, rig.strings.text(61236));
    EXPECT_EQ(rig.asked()[0].icon, core::PromptIcon::Error);
    // After the failure the typed 45 stays in its box and OK is enabled again, so the user can
    // retry.
    EXPECT_EQ(rig.text(M::kClockDisableTime), "45");
    EXPECT_TRUE(rig.widget(app::kIdOk)->isEnabled());
}

// ---- User information ----

FieldValues userValues() {
    // These fields fill the user-information record.
    return {{"userName", std::string("A. Installer")},
            {"year", std::int64_t{2026}},
            {"month", std::int64_t{3}},
            {"day", std::int64_t{9}},
            {"comments", std::string("Mast B")},
            {"actions", std::string("GPS antenna moved")}};
}

TEST(UserInfoDlgTest, ViewModeShowsTheUnitsTextsEditableOnlyWithFullControl) {
    using M = app::UserInfoModel;
    for (bool full : {true, false}) {
        Rig<CUserInfoDlg> rig;
        rig.create(full, CUserInfoDlg::Mode::View);
        rig.open();
        rig.serve(userValues());
        EXPECT_EQ(rig.text(M::kName), "A. Installer");
        EXPECT_EQ(qobject_cast<QDateTimeEdit*>(rig.widget(M::kDate))->date(), QDate(2026, 3, 9));
        EXPECT_EQ(rig.text(M::kComments), "Mast B");
        // The name box accepts at most 29 characters and the actions box at most 99.
        EXPECT_EQ(rig.edit(M::kName)->maxLength(), 29);
        EXPECT_EQ(rig.edit(M::kActions)->maxLength(), 99);
        for (int id : {M::kName, M::kDate, M::kComments, M::kActions, app::kIdOk})
            EXPECT_EQ(rig.widget(id)->isEnabled(), full) << id;
    }
}

TEST(UserInfoDlgTest, OkWritesWhatWasTypedAndClosesWhenTheUnitTookIt) {
    using M = app::UserInfoModel;
    Rig<CUserInfoDlg> rig;
    rig.create(true, CUserInfoDlg::Mode::View);
    rig.open();
    rig.serve(userValues());
    rig.type(M::kName, "B. Fitter");
    // The date is set directly on the picker, without typing.
    qobject_cast<QDateTimeEdit*>(rig.widget(M::kDate))->setDate(QDate(2026, 12, 13));
    rig.click(app::kIdOk);
    // OK writes four ids, and the model then holds the typed name and the new month.
    EXPECT_EQ(rig.serve(), (std::vector<std::uint16_t>{0x4001, 0x4002, 0x4003, 0x4004}));
    EXPECT_EQ(rig.dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(rig.dialog->isVisible());
    EXPECT_EQ(rig.dialog->model().data().userName(), "B. Fitter");
    EXPECT_EQ(rig.dialog->model().data().month(), 12);
}

TEST(UserInfoDlgTest, AFailedWriteShows61236AndStaysOpen) {
    Rig<CUserInfoDlg> rig;
    rig.create(true, CUserInfoDlg::Mode::View);
    rig.open();
    rig.serve(userValues());
    rig.click(app::kIdOk);
    // Refusing one of the four written ids fails the whole write.
    rig.serve({}, {}, {0x4003});
    EXPECT_TRUE(rig.dialog->isVisible());
    ASSERT_EQ(rig.asked().size(), 1u);
    EXPECT_EQ(rig.asked()[0].text, rig.strings.text(61236));
    EXPECT_TRUE(rig.widget(app::kIdOk)->isEnabled());
}

TEST(UserInfoDlgTest, EntryModeStartsEmptyAndEditableWithTodayWithoutReading) {
    using M = app::UserInfoModel;
    Rig<CUserInfoDlg> rig;
    rig.create(true, CUserInfoDlg::Mode::Entry);
    rig.open();
    // Entry mode sends nothing on the link and starts with an empty name and today's date, with
    // every field and OK enabled.
    EXPECT_TRUE(rig.link.sent.empty());
    EXPECT_EQ(rig.text(M::kName), "");
    EXPECT_EQ(qobject_cast<QDateTimeEdit*>(rig.widget(M::kDate))->date(), QDate::currentDate());
    for (int id : {M::kName, M::kDate, M::kComments, M::kActions, app::kIdOk})
        EXPECT_TRUE(rig.widget(id)->isEnabled()) << id;
}

}  // namespace
}  // namespace orvento::gui

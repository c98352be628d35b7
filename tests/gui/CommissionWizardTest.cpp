// The commissioning wizard's window over its model, offscreen: the way through both forms with
// the buttons each page offers, the page checks' messages, and the values the pages show and hand
// over.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <memory>

#include "commissioning/CommissionWiz.h"
#include "core/Prompt.h"
#include "core/StringTable.h"
#include "gui/CommissionWizard.h"
#include "gui/GCLatitudeCtrl.h"
#include "gui/GCLongitudeCtrl.h"
#include "gui/SmartEdit.h"
#include "gui/wizard/SettingsPages.h"

namespace orvento::gui {
namespace {

using commissioning::WizardForm;
using commissioning::WizardPage;
using link::LinkLevel;

// A prompt that records each message text it is asked to show and answers Ok at once, so the tests
// can check which messages the wizard raised, and in what order, without a dialog blocking the
// run.
struct RecordingPrompt final : core::Prompt {
    core::PromptAnswer ask(std::string_view text, core::PromptButtons, core::PromptIcon) override {
        shown.emplace_back(text);
        return core::PromptAnswer::Ok;
    }
    // Messages in the order they were asked; the tests compare this whole vector or clear it
    // between steps.
    std::vector<std::string> shown;
};

// Calculators that answer at once with a given result.
struct FakeCalculators final : commissioning::DelayCalculators {
    // Reports every calculator library as available, so the wizard's calculator buttons reach the
    // show methods below.
    std::optional<commissioning::CalculatorUnavailable> load(
        commissioning::CalculatorLibrary) override {
        return std::nullopt;
    }
    // Each calculator writes the fixed result into its parameter whatever the answer, so when the
    // answer is 0 the tests show that the wizard ignores a cancelled calculator's output.
    int showCalculator(commissioning::CalcParam& param) override {
        param.result = result;
        return answer;
    }
    int fclkDelayCalculator(commissioning::CalcFCLKParam& param) override {
        param.delay = result;
        return answer;
    }
    int showGpsCalculator(commissioning::CalcGPSParam& param) override {
        param.delay = result;
        return answer;
    }
    int answer = 1;  // 1 accepted, 0 cancelled
    std::int32_t result = 0;
};

// A wizard window over a model with no unit behind it: only the pages and their checks.
struct WizardWindow {
    // The services hold pointers to the members prompt and strings, and the window keeps
    // references to the model, prompt and strings. Members are destroyed in reverse order, window
    // first, then the model, then prompt and strings, so nothing outlives what it points to. The
    // object must stay where it was built, because the link-level lambda captures this.
    explicit WizardWindow(WizardForm form, LinkLevel linkLevel = LinkLevel::LocalCommissioning,
                          bool advanced = true,
                          commissioning::DelayCalculators* calculators = nullptr)
        : level(linkLevel) {
        commissioning::WizardServices services;
        services.calculators = calculators;
        services.prompt = &prompt;
        services.strings = &strings;
        // Reads level on each call rather than copying it, so the model always sees the value the
        // member holds at that moment.
        services.linkLevel = [this] { return level; };
        wiz = std::make_unique<commissioning::CCommissionWiz>(form, std::move(services));
        window =
            std::make_unique<CommissionWizard>(WizardPageContext{*wiz, strings, prompt, advanced});
        // Showing the window matters: the offers() checks use isVisible(), which is false for
        // buttons of a hidden window.
        window->show();
    }

    QAbstractButton* button(QWizard::WizardButton which) const { return window->button(which); }
    // A button the page offers: shown and enabled.
    bool offers(QWizard::WizardButton which) const {
        return button(which)->isVisible() && button(which)->isEnabled();
    }
    void click(QWizard::WizardButton which) const { button(which)->click(); }
    WizardPage page() const { return window->currentWizardPage(); }
    // Finds the widget by the name controlName gives a control id and row, so one lookup serves
    // every page. A miss fails the test without stopping it and returns nullptr, which type and
    // typeAndLeave guard against.
    template <class T = QLineEdit>
    T* field(int control, int row = 0) const {
        T* f = window->findChild<T*>(controlName(control, row));
        EXPECT_NE(f, nullptr) << control << " row " << row;
        return f;
    }
    // Sets the text directly, with no focus change, so the checks that run when a field loses the
    // focus do not fire; only the checks behind Next, Back and Finish see this text.
    void type(int control, const char* text, int row = 0) const {
        auto* edit = field<CSmartEdit>(control, row);
        if (edit != nullptr) edit->setText(QString::fromLatin1(text));
    }
    // The user puts the focus into the field, types text and moves the focus to next (Tab).
    void typeAndLeave(int control, int row, const char* text, QWidget* next) const {
        auto* edit = field<CSmartEdit>(control, row);
        if (edit == nullptr || next == nullptr) return;
        // Focus is given with a Tab reason before the text changes and moved away after it, so the
        // field sees the same gain and loss of focus a user's Tab would cause.
        edit->setFocus(Qt::TabFocusReason);
        edit->setText(QString::fromLatin1(text));
        next->setFocus(Qt::TabFocusReason);
        // Lets the queued focus events run, so any check triggered by the focus loss and its
        // prompt have happened before the caller looks.
        QApplication::processEvents();
    }
    // Next until the page is reached; false when a page stayed on the way.
    bool walkTo(WizardPage target) {
        // Compares page ids, not steps, so it stops the moment the target is current. A Next
        // refused by a page check leaves the page unchanged, and the loop returns false instead of
        // clicking forever.
        while (page() != target) {
            const WizardPage before = page();
            click(CommissionWizard::kNext);
            if (page() == before) return false;
        }
        return true;
    }

    // Link level the model sees through services.linkLevel; it decides where the wizard ends, as
    // the first two tests show.
    LinkLevel level;
    core::StringTable strings;
    RecordingPrompt prompt;
    std::unique_ptr<commissioning::CCommissionWiz> wiz;
    std::unique_ptr<CommissionWizard> window;
};

// For each form and link level, walks every page in order and checks which buttons each page
// offers. The first page offers no Back, the last offers Finish instead of Next, and Cancel is
// always offered. Finishing with the defaults must raise no message.
TEST(CommissionWizardWindow, WalksEachFormWithTheButtonsOfEachPage) {
    using P = WizardPage;
    struct Case {
        const char* name;
        WizardForm form;
        LinkLevel level;
        std::vector<WizardPage> pages;  // Next on each; Finish on the last one
    };
    // The remote link drops Q1 from both forms. With the defaults the clock output is off, so the
    // full form's System page is its last page.
    const Case cases[] = {
        {"full form, local link",
         WizardForm::Full,
         LinkLevel::LocalCommissioning,
         {P::Welcome, P::Gps, P::Bts, P::BtsNeighbours, P::GsmBand, P::RfDelays, P::Rtd, P::System,
          P::Q1}},
        {"full form, remote link: System finishes with the clock output off",
         WizardForm::Full,
         LinkLevel::RemoteCommissioning,
         {P::Welcome, P::Gps, P::Bts, P::BtsNeighbours, P::GsmBand, P::RfDelays, P::Rtd,
          P::System}},
        {"short form, local link",
         WizardForm::Short,
         LinkLevel::LocalCommissioning,
         {P::Welcome, P::Gps, P::RfDelays, P::Q1}},
        {"short form, remote link: RF finishes",
         WizardForm::Short,
         LinkLevel::RemoteCommissioning,
         {P::Welcome, P::Gps, P::RfDelays}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WizardWindow w(c.form, c.level);
        for (std::size_t i = 0; i < c.pages.size(); ++i) {
            ASSERT_EQ(w.page(), c.pages[i]) << "step " << i;
            // The wizard's own page ids are the WizardPage values, so currentId() and
            // currentWizardPage() must agree.
            EXPECT_EQ(w.window->currentId(), static_cast<int>(c.pages[i]));
            const bool last = i + 1 == c.pages.size();
            EXPECT_EQ(w.offers(CommissionWizard::kBack), i > 0) << "step " << i;
            EXPECT_EQ(w.offers(CommissionWizard::kNext), !last) << "step " << i;
            EXPECT_EQ(w.offers(CommissionWizard::kFinish), last) << "step " << i;
            EXPECT_TRUE(w.offers(QWizard::CancelButton));
            // Next is not clicked on the last page, because the loop ends there and Finish is
            // clicked below.
            if (!last) w.click(CommissionWizard::kNext);
        }
        w.click(CommissionWizard::kFinish);
        EXPECT_EQ(w.window->result(), QDialog::Accepted);
        EXPECT_FALSE(w.window->isVisible());
        // The streamed front() is only evaluated when the expectation fails, that is when the
        // vector is not empty.
        EXPECT_TRUE(w.prompt.shown.empty()) << w.prompt.shown.front();
    }
}

// On System the frame number offset is greyed and shows 255 while the clock output is off. Turning
// it on enables the field with 0. Next then passes through ClockWarning to Q1, and Back from Q1
// returns straight to System, skipping the warning.
TEST(CommissionWizardWindow, ClockOutputOnLeadsThroughTheWarningAndBackSkipsIt) {
    WizardWindow w(WizardForm::Full);
    ASSERT_TRUE(w.walkTo(WizardPage::System));
    auto* offset = w.field<CSmartEdit>(commissioning::control::kFrameNumberOffset);
    EXPECT_FALSE(offset->isEnabled());
    EXPECT_EQ(offset->text(), "255");
    w.field<QRadioButton>(1044)->click();  // clock output ON
    EXPECT_TRUE(offset->isEnabled());
    EXPECT_EQ(offset->text(), "0");
    w.click(CommissionWizard::kNext);
    EXPECT_EQ(w.page(), WizardPage::ClockWarning);
    w.click(CommissionWizard::kNext);
    EXPECT_EQ(w.page(), WizardPage::Q1);
    w.click(CommissionWizard::kBack);
    EXPECT_EQ(w.page(), WizardPage::System);
    // Leaving System by Next stored the clock output into the model, and Back from Q1 did not undo
    // it.
    EXPECT_TRUE(w.wiz->system().clockOutput);
}

// On a remote link System is the last page only while the clock output is off. Turning it on with
// 1044 offers Next instead of Finish, and 1045 turns Finish back on.
TEST(CommissionWizardWindow, ClockOutputOnARemoteLinkTurnsFinishIntoNext) {
    WizardWindow w(WizardForm::Full, LinkLevel::RemoteCommissioning);
    ASSERT_TRUE(w.walkTo(WizardPage::System));
    EXPECT_TRUE(w.offers(CommissionWizard::kFinish));
    w.field<QRadioButton>(1044)->click();
    EXPECT_TRUE(w.offers(CommissionWizard::kNext));
    EXPECT_FALSE(w.offers(CommissionWizard::kFinish));
    w.field<QRadioButton>(1045)->click();
    EXPECT_TRUE(w.offers(CommissionWizard::kFinish));
}

// A failed check shows the model's message, selects the field's text and keeps the page.
TEST(CommissionWizardWindow, FailedChecksShowTheirMessageAndKeepThePage) {
    namespace c = commissioning::control;
    struct Entry {
        int control;
        int row;
        const char* text;
    };
    // entries are typed without focus changes; selected names the field whose text the failed
    // check must select, which for the duplicate CI is the later row, 4.
    struct Case {
        const char* name;
        WizardForm form;
        WizardPage page;
        std::vector<Entry> entries;
        Entry selected;
        std::string message;
    };
    const Case cases[] = {
        {"self-survey time 0",
         WizardForm::Full,
         WizardPage::Gps,
         {{c::kSelfSurveyTime, 0, "0"}},
         {c::kSelfSurveyTime, 0, "0"},
         "Enter an integer between 1 and 65535."},
        {"BTS altitude not a number",
         WizardForm::Full,
         WizardPage::Bts,
         {{c::kBtsAltitude, 0, ""}},
         {c::kBtsAltitude, 0, ""},
         "Enter an integer."},
        {"two neighbours with CI 5",
         WizardForm::Full,
         WizardPage::BtsNeighbours,
         {{c::kNeighbourCi, 1, "5"}, {c::kNeighbourCi, 4, "5"}},
         {c::kNeighbourCi, 4, "5"},
         "CI already defined for some other neighbour!"},
        {"GPS antenna delay -5",
         WizardForm::Short,
         WizardPage::RfDelays,
         {{c::kGpsAntennaDelay, 0, "-5"}},
         {c::kGpsAntennaDelay, 0, "-5"},
         "Enter an integer between 0 and 65535."},
        {"GSM antenna delay 70000",
         WizardForm::Full,
         WizardPage::RfDelays,
         {{c::kGsmAntennaDelay, 0, "70000"}},
         {c::kGsmAntennaDelay, 0, "70000"},
         "GSM antenna delay must be between\n-65535 and 65535."},
        {"16 RTD channels",
         WizardForm::Full,
         WizardPage::Rtd,
         {{c::kRtdChannels, 0, "16"}},
         {c::kRtdChannels, 0, "16"},
         "The number of channels must be between\n0 and 15."},
        {"Q1 address 4096",
         WizardForm::Short,
         WizardPage::Q1,
         {{c::kQ1Address, 0, "4096"}},
         {c::kQ1Address, 0, "4096"},
         "Enter an integer between 0 and 4095."},
    };
    // Each case starts from a fresh window, so the prompt holds only this case's message.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        WizardWindow w(k.form);
        ASSERT_TRUE(w.walkTo(k.page));
        for (const Entry& e : k.entries)
            w.type(e.control, e.text, e.row);
        // Q1 is the last page of both forms on a local link and offers Finish instead of Next, so
        // that button runs the page's checks.
        const bool last = k.page == WizardPage::Q1;
        w.click(last ? CommissionWizard::kFinish : CommissionWizard::kNext);
        EXPECT_EQ(w.page(), k.page);
        EXPECT_TRUE(w.window->isVisible());
        // Exactly one message: one failed check stops the page from raising any further one.
        ASSERT_EQ(w.prompt.shown.size(), 1u);
        EXPECT_EQ(w.prompt.shown[0], k.message);
        auto* edit = w.field<CSmartEdit>(k.selected.control, k.selected.row);
        EXPECT_EQ(edit->selectedText(), QString::fromLatin1(k.selected.text));
    }
}

// With the clock output on, an offset of 52 stops Next with a warning. With it off, the same 52
// still in the box passes, since the offset is not checked then.
TEST(CommissionWizardWindow, FrameNumberOffsetIsCheckedOnlyWithTheClockOutputOn) {
    WizardWindow w(WizardForm::Full);
    ASSERT_TRUE(w.walkTo(WizardPage::System));
    w.field<QRadioButton>(1044)->click();
    w.type(commissioning::control::kFrameNumberOffset, "52");
    w.click(CommissionWizard::kNext);
    EXPECT_EQ(w.page(), WizardPage::System);
    EXPECT_EQ(w.prompt.shown,
              std::vector<std::string>{"The frame number offset is higher than recommended."});
    w.field<QRadioButton>(1045)->click();  // OFF: the offset is not used
    w.click(CommissionWizard::kNext);
    EXPECT_EQ(w.page(), WizardPage::Q1);
}

// 4095 is the top of the Q1 address range, against 4096 which fails in the table above; Finish
// accepts it and stores it.
TEST(CommissionWizardWindow, Q1AddressAtTheLimitFinishes) {
    WizardWindow w(WizardForm::Short);
    ASSERT_TRUE(w.walkTo(WizardPage::Q1));
    w.type(commissioning::control::kQ1Address, "4095");
    w.click(CommissionWizard::kFinish);
    EXPECT_EQ(w.window->result(), QDialog::Accepted);
    EXPECT_EQ(w.wiz->q1().address, 4095);
}

// Values set on the model before the walk are shown when each page is entered, and values typed
// are stored when the page is left by Next. The model's altitude is in centimetres and the box
// shows metres: 4650 becomes "46.50", and "12.345" becomes 1234, the third decimal dropped.
TEST(CommissionWizardWindow, PagesShowTheStoredValuesAndHandOverTheEntries) {
    WizardWindow w(WizardForm::Full);
    w.wiz->rf().gpsAntennaDelay = 310;
    w.wiz->rf().gsmAntennaDelay = -145;
    w.wiz->gps().altitude = 4650;  // cm
    w.wiz->q1().speedIndex = 2;
    w.wiz->neighbours()[2].ci = 4711;
    ASSERT_TRUE(w.walkTo(WizardPage::Gps));
    EXPECT_EQ(w.field(commissioning::control::kGpsAltitude)->text(), "46.50");
    w.type(commissioning::control::kGpsAltitude, "12.345");
    ASSERT_TRUE(w.walkTo(WizardPage::RfDelays));
    EXPECT_EQ(w.wiz->gps().altitude, 1234);
    EXPECT_EQ(w.field(commissioning::control::kGpsAntennaDelay)->text(), "310");
    EXPECT_EQ(w.field(commissioning::control::kGsmAntennaDelay)->text(), "-145");
    w.type(commissioning::control::kFrameClockDelay, "80");
    // Back and forth: the page shows what it stored.
    w.click(CommissionWizard::kNext);
    EXPECT_EQ(w.page(), WizardPage::Rtd);
    // Rows beyond the number of channels show the neighbour page's CI, greyed.
    auto* ci3 = w.field<CSmartEdit>(commissioning::control::kRtdCi, 3);
    EXPECT_EQ(ci3->text(), "4711");
    EXPECT_FALSE(ci3->isEnabled());
    // A channel count of 3 enables rows 1 to 3 at once, while row 4 stays greyed.
    w.type(commissioning::control::kRtdChannels, "3");
    EXPECT_TRUE(ci3->isEnabled());
    EXPECT_FALSE(w.field<CSmartEdit>(commissioning::control::kRtdCi, 4)->isEnabled());
    w.click(CommissionWizard::kBack);
    // Back to RfDelays shows the 80 that Next stored from that page, not a copy kept by the widget
    // alone.
    EXPECT_EQ(w.field(commissioning::control::kFrameClockDelay)->text(), "80");
    EXPECT_EQ(w.wiz->rf().frameClockDelay, 80);
}

// The coordinate boxes show seconds to the thousandth, coarser than a planned position's 10^-7
// degree: a box left alone hands over the planned value itself, a box the installer changed its
// own value.
TEST(CommissionWizardWindow, CoordinateBoxesLeftAloneHandOverThePlannedValue) {
    // The checks use exact equality, so any round trip through the box's seconds would change the
    // value and fail them. After a real change through setValue, the model takes the box's value,
    // 25.5.
    WizardWindow w(WizardForm::Full);
    const double planned = 24.9401274;  // 24 deg 56' 24.45864"; the box shows 24.459"
    w.wiz->gps().gsmLongitude = planned;
    w.wiz->gps().gsmLatitude = 60.1701294;
    w.wiz->bts().longitude = planned;
    w.wiz->neighbours()[0].longitude = planned;
    ASSERT_TRUE(w.walkTo(WizardPage::GsmBand)) << (w.prompt.shown.empty() ? "" : w.prompt.shown[0]);
    EXPECT_EQ(w.wiz->gps().gsmLongitude, planned);
    EXPECT_EQ(w.wiz->gps().gsmLatitude, 60.1701294);
    EXPECT_EQ(w.wiz->bts().longitude, planned);
    EXPECT_EQ(w.wiz->neighbours()[0].longitude, planned);

    // Two Backs from GsmBand pass BtsNeighbours and return to Bts.
    w.click(CommissionWizard::kBack);
    w.click(CommissionWizard::kBack);
    ASSERT_EQ(w.page(), WizardPage::Bts);
    auto* longitude = w.field<CGCLongitudeCtrl>(1127);
    ASSERT_NE(longitude, nullptr);
    ASSERT_TRUE(longitude->setValue(25.5));
    w.click(CommissionWizard::kNext);
    EXPECT_EQ(w.wiz->bts().longitude, 25.5);
}

// With a surveyed position in use, the start box is greyed. Clearing the use box enables it, and
// starting a self-survey clears and greys the use box and the position. Next then stores a zero
// position, and the model's mode code reads 2.
TEST(CommissionWizardWindow, StartSelfSurveyClearsAndGreysThePosition) {
    WizardWindow w(WizardForm::Full);
    w.wiz->gps().latitude = 60.5;
    w.wiz->gps().altitude = 4650;
    w.wiz->gps().useAsSurveyed = true;
    ASSERT_TRUE(w.walkTo(WizardPage::Gps));
    auto* start = w.field<QCheckBox>(1194);
    auto* use = w.field<QCheckBox>(1195);
    EXPECT_FALSE(start->isEnabled());  // use as surveyed is checked
    use->click();
    EXPECT_TRUE(start->isEnabled());
    start->click();
    EXPECT_FALSE(use->isChecked());
    EXPECT_FALSE(use->isEnabled());
    EXPECT_FALSE(w.field<CGCLatitudeCtrl>(1056)->isEnabled());
    EXPECT_EQ(w.field(commissioning::control::kGpsAltitude)->text(), "0.00");
    w.click(CommissionWizard::kNext);
    // Next took the state of the boxes into the model, as well as the cleared latitude and
    // altitude.
    EXPECT_EQ(w.wiz->gps().modeCode(), 2);
    EXPECT_EQ(w.wiz->gps().latitude, 0.0);
    EXPECT_EQ(w.wiz->gps().altitude, 0);
}

// The short form keeps the GPS page's control 1196 and the RF page's GSM antenna and external
// frame clock delays hidden, but shows the frame clock delay.
TEST(CommissionWizardWindow, ShortFormHidesTheGsmAntennaParts) {
    WizardWindow w(WizardForm::Short);
    ASSERT_TRUE(w.walkTo(WizardPage::Gps));
    EXPECT_FALSE(w.field<QWidget>(1196)->isVisible());
    ASSERT_TRUE(w.walkTo(WizardPage::RfDelays));
    EXPECT_FALSE(w.field(commissioning::control::kGsmAntennaDelay)->isVisible());
    EXPECT_FALSE(w.field(commissioning::control::kExtFrameClockDelay)->isVisible());
    EXPECT_TRUE(w.field(commissioning::control::kFrameClockDelay)->isVisible());
}

// With advanced set to false the position controls and the use box are greyed, while the start box
// can still be used.
TEST(CommissionWizardWindow, WithoutAdvancedFeaturesTheGpsPositionIsFixed) {
    WizardWindow w(WizardForm::Full, LinkLevel::LocalCommissioning, false);
    ASSERT_TRUE(w.walkTo(WizardPage::Gps));
    EXPECT_FALSE(w.field<CGCLatitudeCtrl>(1056)->isEnabled());
    EXPECT_FALSE(w.field(commissioning::control::kGpsAltitude)->isEnabled());
    EXPECT_FALSE(w.field<QCheckBox>(1195)->isEnabled());
    EXPECT_TRUE(w.field<QCheckBox>(1194)->isEnabled());
}

// 999 is typed but the page is never left by Next, so nothing reaches the model; it keeps its
// starting 0 after Cancel.
TEST(CommissionWizardWindow, CancelLeavesTheModelAlone) {
    WizardWindow w(WizardForm::Short);
    ASSERT_TRUE(w.walkTo(WizardPage::RfDelays));
    w.type(commissioning::control::kGpsAntennaDelay, "999");
    w.click(QWizard::CancelButton);
    EXPECT_EQ(w.window->result(), QDialog::Rejected);
    EXPECT_EQ(w.wiz->rf().gpsAntennaDelay, 0);
}

// An accepted result goes into the button's own field; what was typed into the others stays.
TEST(CommissionWizardWindow, RfCalcButtonsPutAnAcceptedResultIntoTheirField) {
    namespace c = commissioning::control;
    // Button index i belongs to fields[i]; each button is tried with an accepted (1) and a
    // cancelled (0) answer on a fresh window.
    const std::array<int, 4> fields = {c::kGpsAntennaDelay, c::kGsmAntennaDelay,
                                       c::kFrameClockDelay, c::kExtFrameClockDelay};
    for (std::size_t button = 0; button < fields.size(); ++button) {
        for (const int answer : {1, 0}) {
            SCOPED_TRACE(testing::Message() << "button " << button << " answer " << answer);
            FakeCalculators calculators;
            calculators.answer = answer;
            calculators.result = 77;
            WizardWindow w(WizardForm::Full, LinkLevel::LocalCommissioning, true, &calculators);
            ASSERT_TRUE(w.walkTo(WizardPage::RfDelays));
            // Every field first holds 5, so a result written into the wrong field, or written on a
            // cancel, shows as 77 where 5 was expected.
            for (const int field : fields)
                w.type(field, "5");
            // calcButton is a member of the page class, hence the cast from the wizard's page.
            auto* page = dynamic_cast<RfPage*>(w.window->wizardPage(WizardPage::RfDelays));
            ASSERT_TRUE(page->calcButton(button)->isEnabled());
            page->calcButton(button)->click();
            // Only the clicked button's field with answer 1 shows 77, for example button 2 with
            // answer 1 changes the frame clock delay and leaves the other three at 5.
            for (std::size_t f = 0; f < fields.size(); ++f)
                EXPECT_EQ(w.field(fields[f])->text(), f == button && answer == 1 ? "77" : "5")
                    << "field " << fields[f];
            EXPECT_TRUE(w.prompt.shown.empty());
        }
    }
}

// RTD calc buttons are indexed by row from 1 and follow the channel count. With 2 channels, row
// 2's button is enabled and row 3's is not. The result goes to row 2's field and at once into the
// model at index 1, with no Next.
TEST(CommissionWizardWindow, RtdCalcButtonsWorkOnTheUsedRows) {
    FakeCalculators calculators;
    calculators.result = -40;
    WizardWindow w(WizardForm::Full, LinkLevel::LocalCommissioning, true, &calculators);
    ASSERT_TRUE(w.walkTo(WizardPage::Rtd));
    auto* page = dynamic_cast<RtdPage*>(w.window->wizardPage(WizardPage::Rtd));
    EXPECT_FALSE(page->calcButton(1)->isEnabled());  // no channels compensated yet
    w.type(commissioning::control::kRtdChannels, "2");
    EXPECT_TRUE(page->calcButton(2)->isEnabled());
    EXPECT_FALSE(page->calcButton(3)->isEnabled());
    page->calcButton(2)->click();
    EXPECT_EQ(w.field(commissioning::control::kRtdDelay, 2)->text(), "-40");
    EXPECT_EQ(w.field(commissioning::control::kRtdDelay, 1)->text(), "0");
    EXPECT_EQ(w.wiz->rtd().rows[1].delay, -40);
}

// With no calculators given, a click only raises one message, and the typed 12 stays in the field.
TEST(CommissionWizardWindow, CalcWithoutCalculatorsSaysSoAndKeepsTheField) {
    WizardWindow w(WizardForm::Short);
    ASSERT_TRUE(w.walkTo(WizardPage::RfDelays));
    w.type(commissioning::control::kGpsAntennaDelay, "12");
    dynamic_cast<RfPage*>(w.window->wizardPage(WizardPage::RfDelays))->calcButton(0)->click();
    ASSERT_EQ(w.prompt.shown.size(), 1u);
    EXPECT_NE(w.prompt.shown[0].find("No delay calculators"), std::string::npos);
    EXPECT_EQ(w.field(commissioning::control::kGpsAntennaDelay)->text(), "12");
}

// A field's check when it loses the focus: the message through the prompt, the focus back in the
// field with its text selected, the page kept.
TEST(CommissionWizardWindow, FieldsCheckedWhenTheyLoseTheFocus) {
    namespace c = commissioning::control;
    struct Entry {
        int control;
        int row;
        const char* text;
    };
    struct Case {
        const char* name;
        WizardPage page;
        std::vector<Entry> before;  // typed first, without leaving a field
        Entry left;                 // typed, then the focus moves on
        std::string message;        // empty: the value passes
    };
    // The duplicate message is shared by the neighbour and RTD pages.
    const std::string duplicate = "CI already defined for some other neighbour!";
    const Case cases[] = {
        {"neighbour CI above 65535",
         WizardPage::BtsNeighbours,
         {},
         {c::kNeighbourCi, 2, "65536"},
         "CI must be between\n0 and 65535."},
        {"neighbour CI 65535", WizardPage::BtsNeighbours, {}, {c::kNeighbourCi, 2, "65535"}, ""},
        {"neighbour CI of another row",
         WizardPage::BtsNeighbours,
         {{c::kNeighbourCi, 9, "5"}},
         {c::kNeighbourCi, 4, "5"},
         duplicate},
        {"neighbour CI 0 in two rows",
         WizardPage::BtsNeighbours,
         {{c::kNeighbourCi, 1, "0"}},
         {c::kNeighbourCi, 4, "0"},
         ""},
        {"RTD channels 16",
         WizardPage::Rtd,
         {},
         {c::kRtdChannels, 0, "16"},
         "The number of channels must be between\n0 and 15."},
        {"RTD channels 15", WizardPage::Rtd, {}, {c::kRtdChannels, 0, "15"}, ""},
        {"RTD CI of another row",
         WizardPage::Rtd,
         {{c::kRtdChannels, 0, "15"}, {c::kRtdCi, 1, "77"}},
         {c::kRtdCi, 3, "77"},
         duplicate},
        {"RTD CI above 65535",
         WizardPage::Rtd,
         {{c::kRtdChannels, 0, "15"}},
         {c::kRtdCi, 15, "99999"},
         "CI must be between\n0 and 65535."},
        {"RTD delay 32768",
         WizardPage::Rtd,
         {{c::kRtdChannels, 0, "15"}},
         {c::kRtdDelay, 2, "32768"},
         "RTD delay must be between\n-32768 and 32767."},
        {"RTD delay -32769",
         WizardPage::Rtd,
         {{c::kRtdChannels, 0, "15"}},
         {c::kRtdDelay, 15, "-32769"},
         "RTD delay must be between\n-32768 and 32767."},
        {"RTD delay -32768",
         WizardPage::Rtd,
         {{c::kRtdChannels, 0, "15"}},
         {c::kRtdDelay, 2, "-32768"},
         ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        WizardWindow w(WizardForm::Full);
        // Focus only moves within the active window, so without waiting for activation the
        // focus-loss checks would never run.
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
        ASSERT_TRUE(w.walkTo(k.page));
        for (const Entry& e : k.before)
            w.type(e.control, e.text, e.row);
        // Tab from the field onto the Back button: a button, but not clicked.
        QWidget* next = w.button(CommissionWizard::kBack);
        w.typeAndLeave(k.left.control, k.left.row, k.left.text, next);
        auto* edit = w.field<CSmartEdit>(k.left.control, k.left.row);
        EXPECT_EQ(w.page(), k.page);
        // A passing value raises nothing and leaves the focus where the Tab put it. Boundary pairs
        // in the table show the edges: CI 65535 passes and 65536 fails, 15 channels pass and 16
        // fail, and delay -32768 passes where -32769 fails. CI 0 may repeat across rows.
        if (k.message.empty()) {
            EXPECT_TRUE(w.prompt.shown.empty()) << w.prompt.shown.front();
            EXPECT_TRUE(next->hasFocus());
            continue;
        }
        // A failing value raises its one message and puts the focus back in the field with the
        // typed text selected.
        EXPECT_EQ(w.prompt.shown, std::vector<std::string>{k.message});
        EXPECT_TRUE(edit->hasFocus());
        EXPECT_EQ(edit->selectedText(), QString::fromLatin1(k.left.text));
    }
}

// Focus put back into one bad field does not set off the check of another bad field that had just
// got the focus: one message, and the focus stays in the first field.
TEST(CommissionWizardWindow, TwoBadFieldsDoNotPassTheFocusBackAndForth) {
    namespace c = commissioning::control;
    // Row 5 gets 50000 without a focus change. Tabbing from row 4, holding 40000, onto row 5
    // raises row 4's message. When the focus goes back to row 4, row 5 loses it but its own check
    // does not run: one message, and the focus stays in row 4.
    WizardWindow w(WizardForm::Full);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
    ASSERT_TRUE(w.walkTo(WizardPage::Rtd));
    w.type(c::kRtdChannels, "15");
    auto* second = w.field<CSmartEdit>(c::kRtdDelay, 5);
    second->setText(QStringLiteral("50000"));
    w.typeAndLeave(c::kRtdDelay, 4, "40000", second);
    EXPECT_EQ(w.prompt.shown,
              std::vector<std::string>{"RTD delay must be between\n-32768 and 32767."});
    EXPECT_TRUE(w.field(c::kRtdDelay, 4)->hasFocus());
}

// The check made when a field loses the focus keeps nobody on the page: a click on Back with a bad
// RTD delay leaves the page without the field's message; Next still refuses the value.
TEST(CommissionWizardWindow, FieldChecksDoNotBlockTheWizardButtons) {
    namespace c = commissioning::control;
    WizardWindow w(WizardForm::Full);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
    ASSERT_TRUE(w.walkTo(WizardPage::Rtd));
    w.type(c::kRtdChannels, "2");
    auto* delay = w.field<CSmartEdit>(c::kRtdDelay, 2);
    delay->setFocus(Qt::TabFocusReason);
    delay->setText(QStringLiteral("40000"));
    // A real mouse click moves the focus out of the field as well as pressing Next, yet only one
    // message appears: Next's check, not a second from the focus loss.
    QTest::mouseClick(w.button(CommissionWizard::kNext), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(w.page(), WizardPage::Rtd);
    EXPECT_EQ(w.prompt.shown,
              std::vector<std::string>{"RTD delay must be between\n-32768 and 32767."})
        << "Next's own check, once";
    w.prompt.shown.clear();
    // The refused Next put the focus back in the bad field, so the click on Back below again takes
    // the focus from it.
    ASSERT_TRUE(w.field(c::kRtdDelay, 2)->hasFocus());
    QTest::mouseClick(w.button(CommissionWizard::kBack), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(w.page(), WizardPage::RfDelays);
    EXPECT_TRUE(w.prompt.shown.empty()) << w.prompt.shown.front();
    // Row 2 is the model's index 1; leaving by Back stored nothing, and the bad 40000 did not
    // reach the model.
    EXPECT_EQ(w.wiz->rtd().rows[1].delay, 0) << "Back stores nothing";
}

// Cancel clicked while a bad CI holds the focus ends the wizard as rejected, and the focus loss
// raises no message.
TEST(CommissionWizardWindow, CancelWithABadFieldEndsTheWizardWithoutItsMessage) {
    WizardWindow w(WizardForm::Full);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
    ASSERT_TRUE(w.walkTo(WizardPage::BtsNeighbours));
    auto* ci = w.field<CSmartEdit>(commissioning::control::kNeighbourCi, 3);
    ci->setFocus(Qt::TabFocusReason);
    ci->setText(QStringLiteral("70000"));
    QTest::mouseClick(w.button(QWizard::CancelButton), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(w.window->result(), QDialog::Rejected);
    EXPECT_TRUE(w.prompt.shown.empty()) << w.prompt.shown.front();
}

// Back runs the range checks bound to the page's fields: a bad value keeps the page with the
// field's text selected; put right, Back leaves. Checks that only Next makes do not run.
TEST(CommissionWizardWindow, BackChecksTheFieldsBoundToARange) {
    namespace c = commissioning::control;
    struct Case {
        const char* name;
        WizardForm form;
        WizardPage page;
        int control;
        const char* bad;  // empty: the page is left
        const char* good;
        std::string message;
        WizardPage previous;
    };
    // Each case names the page Back should reach. It depends on the form: Back from the RF page
    // reaches GsmBand in the full form and Gps in the short one.
    const Case cases[] = {
        {"GSM altitude 65536", WizardForm::Full, WizardPage::Gps, c::kGsmAltitude, "65536", "65535",
         "Enter an integer between 0 and 65535.", WizardPage::Welcome},
        {"self-survey time 0", WizardForm::Short, WizardPage::Gps, c::kSelfSurveyTime, "0", "1",
         "Enter an integer between 1 and 65535.", WizardPage::Welcome},
        {"BTS altitude not a number", WizardForm::Full, WizardPage::Bts, c::kBtsAltitude, "", "0",
         "Enter an integer.", WizardPage::Gps},
        {"frame clock delay 2001", WizardForm::Short, WizardPage::RfDelays, c::kFrameClockDelay,
         "2001", "2000", "Enter an integer between 0 and 2000.", WizardPage::Gps},
        {"external frame clock delay 2001", WizardForm::Full, WizardPage::RfDelays,
         c::kExtFrameClockDelay, "2001", "0", "Enter an integer between 0 and 2000.",
         WizardPage::GsmBand},
        {"time-slot offset 8", WizardForm::Full, WizardPage::System, c::kTimeSlotOffset, "8", "7",
         "Enter an integer between 0 and 7.", WizardPage::Rtd},
        {"GPS antenna delay -5 is Next's check", WizardForm::Short, WizardPage::RfDelays,
         c::kGpsAntennaDelay, nullptr, "-5", "", WizardPage::Gps},
        {"RTD channel count is checked when it loses the focus only", WizardForm::Full,
         WizardPage::Rtd, c::kRtdChannels, nullptr, "16", "", WizardPage::RfDelays},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        WizardWindow w(k.form);
        ASSERT_TRUE(w.walkTo(k.page));
        if (k.page == WizardPage::System) w.field<QRadioButton>(1044)->click();  // clock output ON
        // A case with no bad value checks only that the good value, even one Next refuses, such as
        // -5 or 16, lets Back leave.
        if (k.bad != nullptr) {
            w.type(k.control, k.bad);
            w.click(CommissionWizard::kBack);
            EXPECT_EQ(w.page(), k.page);
            EXPECT_EQ(w.prompt.shown, std::vector<std::string>{k.message});
            EXPECT_EQ(w.field(k.control)->selectedText(), QString::fromLatin1(k.bad));
            w.prompt.shown.clear();
        }
        // The good value is typed over the bad one, and Back must then leave without any message.
        w.type(k.control, k.good);
        w.click(CommissionWizard::kBack);
        EXPECT_EQ(w.page(), k.previous);
        EXPECT_TRUE(w.prompt.shown.empty()) << w.prompt.shown.front();
    }
}

}  // namespace
}  // namespace orvento::gui

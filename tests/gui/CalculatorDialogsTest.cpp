/*
 * Drives the GSM delay and cable delay calculator dialogs through child widgets found by object
 * name. whenModalShown fills a modal dialog from inside its exec() and then accepts or rejects it.
 * The run functions are checked for their return value: 1 on accept, 0 on cancel or when called
 * off the user interface thread. They are also checked for what they write back into the CalcParam
 * block or the delay. Dialogs built directly check start values, the title, and what store()
 * writes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QTest>

#include "CalculatorTestSupport.h"
#include "DialogTestSupport.h"
#include "calculators/CableDelayDlg.h"
#include "calculators/GsmDelayDlg.h"

namespace orvento::calculators {
namespace {

using commissioning::CalcParam;
using gui::test::whenModalShown;

// The ASSERT_NE fails the test when no spin box has this name; as this is a void helper, it
// returns only from the helper and the caller goes on.
void setSpin(QDialog& dialog, const char* name, double value) {
    auto* box = dialog.findChild<QDoubleSpinBox*>(QString::fromLatin1(name));
    ASSERT_NE(box, nullptr) << name;
    box->setValue(value);
}

double spinValue(QDialog& dialog, const char* name) {
    auto* box = dialog.findChild<QDoubleSpinBox*>(QString::fromLatin1(name));
    // Gives NaN when the spin box is absent, so any EXPECT_DOUBLE_EQ against a number fails
    // instead of reading a missing widget.
    return box != nullptr ? box->value() : std::numeric_limits<double>::quiet_NaN();
}

// Chooses the cable type with this velocity factor, or Custom (the last entry) with it.
void chooseCable(QDialog& dialog, double velocityFactor, double lengthMetres) {
    auto* type = dialog.findChild<QComboBox*>(QStringLiteral("cableType"));
    ASSERT_NE(type, nullptr);
    // Starts at the last entry, Custom. A table entry whose text ends in the factor with two
    // decimals, for example "0.85", replaces it, and the last such match wins.
    int index = type->count() - 1;
    for (int i = 0; i < type->count() - 1; ++i)
        if (type->itemText(i).endsWith(QString::number(velocityFactor, 'f', 2))) index = i;
    type->setCurrentIndex(index);
    // Only the Custom entry takes a typed factor; a table cable's factor field is read-only, as
    // the last cable test shows.
    if (index == type->count() - 1) setSpin(dialog, "velocityFactor", velocityFactor);
    setSpin(dialog, "cableLength", lengthMetres);
}

QString resultText(QDialog& dialog) {
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("result"));
    return label != nullptr ? label->text() : QString();
}

CalcParam referenceBts() {
    CalcParam p;
    p.referenceBts = 1;
    p.neighbour = 4;
    return p;  // at 0 N, 0 E
}

// --- GSM delay calculator

TEST(GsmDelayCalculator, AcceptedValuesGiveRadioPlusCableDelay) {
    CalcParam p = referenceBts();
    whenModalShown(
        [](QDialog& d) {
            setSpin(d, "targetAltitude", 1000);  // 1 km straight above the LMU antenna
            setSpin(d, "lmuLatitude", 0);
            setSpin(d, "lmuLongitude", 0);
            setSpin(d, "lmuAltitude", 0);
            chooseCable(d, 0.85, 100);  // 3335.64 + 392.43 ns
            // The label already shows the result before OK is pressed: 3728.07 ns, rounded to
            // 3728.
            EXPECT_EQ(resultText(d), "Delay: 3728 ns");
            gui::test::saveShot(d, "calculator-gsm");
        },
        true);
    // Opens the modal dialog; the timer set up above fills it in and accepts it, so the call
    // returns 1 and sets result.
    EXPECT_EQ(runGsmCalculator(p), 1);
    EXPECT_EQ(p.result, 3728);
    // What the program owns is left as it was; the entries are kept for the next call.
    EXPECT_EQ(p.referenceBts, 1);
    EXPECT_EQ(p.neighbour, 4);
    EXPECT_EQ(p.latitude, 0.0);
    EXPECT_EQ(p.targetAltitude, 1000);
    // Entries come back in integer units: 100 m as 1000 decimetres, and the factor 0.85 as 850 per
    // mille.
    EXPECT_EQ(p.cableDecimetres, 1000);
    EXPECT_EQ(p.velocityPerMille, 850);
}

TEST(GsmDelayCalculator, CancelReturnsZeroAndLeavesTheBlockAlone) {
    CalcParam p = referenceBts();
    p.latitude = 60.5;
    p.longitude = 24.25;
    p.result = 17;
    CalcParam before = p;
    whenModalShown(
        [](QDialog& d) {
            setSpin(d, "targetAltitude", 300);
            chooseCable(d, 0.66, 40);
        },
        false);
    EXPECT_EQ(runGsmCalculator(p), 0);
    // Compared as raw bytes over the whole block, so a cancel may not change any field, not even
    // result.
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
}

TEST(GsmDelayCalculator, NextCallShowsWhatWasEnteredLastAndFirstCallPutsTheLmuAtTheTarget) {
    CalcParam first;
    first.latitude = 60.5;
    first.longitude = 24.25;
    GsmDelayDlg fresh(first);
    EXPECT_DOUBLE_EQ(spinValue(fresh, "lmuLatitude"), 60.5);
    EXPECT_DOUBLE_EQ(spinValue(fresh, "lmuLongitude"), 24.25);
    EXPECT_EQ(fresh.delayNs(), 0);

    CalcParam kept = first;
    kept.lmuLatitude = 60.51;
    kept.lmuLongitude = 24.26;
    kept.lmuAltitude = 12;
    kept.targetAltitude = 40;
    kept.cableDecimetres = 255;
    kept.velocityPerMille = 777;
    GsmDelayDlg again(kept);
    EXPECT_DOUBLE_EQ(spinValue(again, "lmuLatitude"), 60.51);
    EXPECT_DOUBLE_EQ(spinValue(again, "lmuAltitude"), 12);
    EXPECT_DOUBLE_EQ(spinValue(again, "targetAltitude"), 40);
    // Stored integers are shown in display units: 255 decimetres as 25.5 m and 777 per mille as
    // 0.777.
    EXPECT_DOUBLE_EQ(spinValue(again, "cableLength"), 25.5);
    EXPECT_DOUBLE_EQ(spinValue(again, "velocityFactor"), 0.777);
    auto* type = again.findChild<QComboBox*>(QStringLiteral("cableType"));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->currentIndex(), type->count() - 1);  // no cable of the table has 0.777
    CalcParam stored = kept;
    again.store(stored);
    // The 20 bytes starting at lmuAltitude must be identical after store(), so storing unchanged
    // entries writes back the same values.
    EXPECT_EQ(std::memcmp(&stored.lmuAltitude, &kept.lmuAltitude, 20), 0);
    EXPECT_EQ(stored.cableDecimetres, 255);
    EXPECT_EQ(stored.velocityPerMille, 777);
}

TEST(GsmDelayCalculator, TargetWithoutAValidPositionCannotBeAccepted) {
    // A NaN latitude and one beyond 90 degrees are both treated as no valid target position.
    for (const double latitude : {std::numeric_limits<double>::quiet_NaN(), 95.0}) {
        CalcParam p;
        p.latitude = latitude;
        GsmDelayDlg dialog(p);
        dialog.show();
        EXPECT_FALSE(dialog.delayNs()) << latitude;
        auto* ok = gui::test::dialogButton(dialog, QDialogButtonBox::Ok);
        ASSERT_NE(ok, nullptr);
        EXPECT_FALSE(ok->isEnabled()) << latitude;
        EXPECT_TRUE(resultText(dialog).contains("BTS pages")) << latitude;
        // Pressing Return must not close the dialog while OK is disabled.
        QTest::keyClick(&dialog, Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible()) << latitude;
    }
}

TEST(GsmDelayCalculator, TitleNamesTheReferenceBtsOrTheNeighbour) {
    CalcParam p;
    p.referenceBts = 1;
    EXPECT_EQ(GsmDelayDlg(p).windowTitle(), "GSM Antenna Delay: Reference BTS");
    p.referenceBts = 0;
    p.neighbour = 12;
    // With referenceBts cleared, the title names the neighbour as N followed by its number.
    EXPECT_EQ(GsmDelayDlg(p).windowTitle(), "RTD Delay: Neighbour N12");
}

// --- Cable delay calculator (GPS antenna and frame clock)

TEST(CableDelayCalculator, AcceptedValuesGiveCablePlusParts) {
    // The previous delay is passed in and shown as the last result; only an accept overwrites it.
    std::int32_t delay = 250;
    whenModalShown(
        [](QDialog& d) {
            auto* previous = d.findChild<QLabel*>(QStringLiteral("previous"));
            ASSERT_NE(previous, nullptr);
            EXPECT_EQ(previous->text(), "Last result: 250 ns");
            chooseCable(d, 0.66, 30);  // 151.62 ns
            setSpin(d, "amplifierDelay", 5);
            setSpin(d, "arresterDelay", 2.5);
            setSpin(d, "splitterDelay", 1);
            setSpin(d, "otherDelay", 0.4);  // 160.52 in all
            // 151.62 + 5 + 2.5 + 1 + 0.4 = 160.52 ns, shown rounded to 161.
            EXPECT_EQ(resultText(d), "Delay: 161 ns");
            gui::test::saveShot(d, "calculator-cable");
        },
        true);
    EXPECT_EQ(runCableCalculator(CableDelayKind::GpsAntenna, delay), 1);
    // Accepted, the rounded 161 replaces the 250 passed in.
    EXPECT_EQ(delay, 161);
}

TEST(CableDelayCalculator, CancelReturnsZeroAndKeepsTheDelay) {
    std::int32_t delay = 250;
    whenModalShown([](QDialog& d) { chooseCable(d, 0.85, 100); }, false);
    EXPECT_EQ(runCableCalculator(CableDelayKind::FrameClock, delay), 0);
    EXPECT_EQ(delay, 250);
}

TEST(CableDelayCalculator, VelocityFactorIsTypedOnlyForACustomCable) {
    CableDelayDlg dialog(QStringLiteral("t"), 0);
    auto* type = dialog.findChild<QComboBox*>(QStringLiteral("cableType"));
    auto* velocity = dialog.findChild<QDoubleSpinBox*>(QStringLiteral("velocityFactor"));
    ASSERT_TRUE(type != nullptr && velocity != nullptr);
    type->setCurrentIndex(0);
    EXPECT_TRUE(velocity->isReadOnly());
    EXPECT_DOUBLE_EQ(velocity->value(), 0.66);
    type->setCurrentIndex(type->count() - 1);
    EXPECT_FALSE(velocity->isReadOnly());
    velocity->setValue(0.5);
    setSpin(dialog, "cableLength", 100);
    // 100 m at factor 0.5 gives 667.13 ns, rounded to 667.
    EXPECT_EQ(dialog.delayNs(), 667);  // 333.56 / 0.5
}

TEST(Calculators, CalledOffTheUserInterfaceThreadShowNothingAndReturnZero) {
    CalcParam p = referenceBts();
    std::int32_t delay = 9;
    int gsm = -1, cable = -1;
    // No dialog is shown off the user interface thread, so no timer is set up. Both calls must
    // return 0 and leave delay at 9.
    std::thread worker([&] {
        gsm = runGsmCalculator(p);
        cable = runCableCalculator(CableDelayKind::FrameClock, delay);
    });
    worker.join();
    EXPECT_EQ(gsm, 0);
    EXPECT_EQ(cable, 0);
    EXPECT_EQ(delay, 9);
}

}  // namespace
}  // namespace orvento::calculators

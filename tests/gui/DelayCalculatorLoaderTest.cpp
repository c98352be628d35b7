/*
 * Tests DelayCalculatorLoader against the calculator libraries built into ORVENTO_CALCULATOR_DIR,
 * and against folders that lack them or hold the wrong files. load returns nothing when the
 * library is usable; otherwise it returns a report naming the library, where it was looked for and
 * why it failed. Each show function returns 1 and writes the result back when the calculator's
 * dialog is accepted, and returns 0 when the dialog is rejected or the library is missing.
 * whenModalShown sets what happens in the next modal dialog and whether it is accepted.
 */
#include "gui/DelayCalculatorLoader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QTemporaryDir>

#include "CalculatorTestSupport.h"

namespace orvento::gui {
namespace {

using commissioning::CalculatorLibrary;
using test::whenModalShown;

const QString kBuiltDir = QStringLiteral(ORVENTO_CALCULATOR_DIR);

TEST(DelayCalculatorLoader, FindsTheBuiltLibrariesAndCallsTheirEntryPoints) {
    DelayCalculatorLoader loader({kBuiltDir});
    // An empty result means the library was found and has its entry point.
    EXPECT_FALSE(loader.load(CalculatorLibrary::Gsm));
    EXPECT_FALSE(loader.load(CalculatorLibrary::ClockGps));

    commissioning::CalcGPSParam gps{42};
    // Sets the other delay to 7 and accepts, so delay goes from 42 to 7.
    whenModalShown(
        [](QDialog& d) { d.findChild<QDoubleSpinBox*>(QStringLiteral("otherDelay"))->setValue(7); },
        true);
    EXPECT_EQ(loader.showGpsCalculator(gps), 1);
    EXPECT_EQ(gps.delay, 7);

    commissioning::CalcFCLKParam clock{42};
    // Rejected: the call returns 0 and delay keeps its 42.
    whenModalShown([](QDialog&) {}, false);
    EXPECT_EQ(loader.fclkDelayCalculator(clock), 0);
    EXPECT_EQ(clock.delay, 42);

    commissioning::CalcParam gsm;
    whenModalShown([](QDialog&) {}, true);  // the LMU antenna starts at the target: 0 ns
    // Preset to 5 so the test can see that the accepted result is written.
    gsm.result = 5;
    EXPECT_EQ(loader.showCalculator(gsm), 1);
    EXPECT_EQ(gsm.result, 0);
}

TEST(DelayCalculatorLoader, MissingLibrarySaysWhichAndWhereItWasLookedFor) {
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    DelayCalculatorLoader loader({empty.path()});
    for (const auto library : {CalculatorLibrary::Gsm, CalculatorLibrary::ClockGps}) {
        const auto missing = loader.load(library);
        ASSERT_TRUE(missing);
        EXPECT_EQ(missing->library, DelayCalculatorLoader::fileName(library).toStdString());
        // The only search folder is the empty one; the text also names the library path.
        EXPECT_NE(missing->lookedIn.find(empty.path().toStdString()), std::string::npos);
        EXPECT_NE(missing->lookedIn.find("library path"), std::string::npos);
        EXPECT_NE(missing->reason.find("not found"), std::string::npos) << missing->reason;
    }
    commissioning::CalcParam gsm;
    // With no library loaded, each calculator returns 0 and leaves its parameter as it was.
    EXPECT_EQ(loader.showCalculator(gsm), 0);
    commissioning::CalcGPSParam gps{3};
    EXPECT_EQ(loader.showGpsCalculator(gps), 0);
    EXPECT_EQ(gps.delay, 3);
}

TEST(DelayCalculatorLoader, FileThatIsNoLibraryOrLacksTheEntryPointIsReported) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString gsmPath =
        folder.filePath(DelayCalculatorLoader::fileName(CalculatorLibrary::Gsm));
    // The clock library under the GSM library's name: it loads, but has no ShowCalculator.
    ASSERT_TRUE(QFile::copy(
        QDir(kBuiltDir).filePath(DelayCalculatorLoader::fileName(CalculatorLibrary::ClockGps)),
        gsmPath));
    // Text bytes under the clock library's name make the load itself fail.
    QFile junk(folder.filePath(DelayCalculatorLoader::fileName(CalculatorLibrary::ClockGps)));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a library");
    junk.close();

    DelayCalculatorLoader loader({folder.path()});
    const auto noEntry = loader.load(CalculatorLibrary::Gsm);
    ASSERT_TRUE(noEntry);
    EXPECT_NE(noEntry->reason.find("no entry point ShowCalculator"), std::string::npos)
        << noEntry->reason;
    const auto broken = loader.load(CalculatorLibrary::ClockGps);
    ASSERT_TRUE(broken);
    EXPECT_NE(broken->reason.find("could not be loaded"), std::string::npos) << broken->reason;
}

}  // namespace
}  // namespace orvento::gui

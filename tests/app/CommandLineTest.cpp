/*
 * Table-driven tests of parseCommandLine. Each Case holds a readable name, the argument list, and
 * the CommandLine expected after parsing. The expected values are built from a default CommandLine
 * changed by one lambda, and expectSame compares them field by field. A last test checks that the
 * usage text mentions each switch and an example.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace orvento::app {
namespace {

using Args = std::vector<std::string>;

struct Case {
    const char* name;
    Args args;
    CommandLine expected;
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.name;
}

// Starts from a default CommandLine, so each case only spells out the fields it changes.
CommandLine expect(void (*set)(CommandLine&)) {
    CommandLine line;
    set(line);
    return line;
}

// Compares each of the seven fields separately, so a failure names the field that differs.
void expectSame(const CommandLine& actual, const CommandLine& expected) {
    EXPECT_EQ(actual.autoMode, expected.autoMode);
    EXPECT_EQ(actual.workOrderPath, expected.workOrderPath);
    EXPECT_EQ(actual.siteNumber, expected.siteNumber);
    EXPECT_EQ(actual.remoteName, expected.remoteName);
    EXPECT_EQ(actual.endAtOnce, expected.endAtOnce);
    EXPECT_EQ(actual.showHelp, expected.showHelp);
    EXPECT_EQ(actual.showVersion, expected.showVersion);
}

class CommandLineCases : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineCases, Parses) {
    expectSame(parseCommandLine(GetParam().args), GetParam().expected);
}

const auto kAuto = expect([](CommandLine& l) { l.autoMode = true; });
const auto kNothing = CommandLine{};
const auto kEnd = expect([](CommandLine& l) { l.endAtOnce = true; });

// gtest accepts parameter names made only of letters, digits and underscores, which is why each
// Case name is written as one CamelCase word.
INSTANTIATE_TEST_SUITE_P(
    Switches, CommandLineCases,
    ::testing::Values(
        Case{"NoArguments", {}, kNothing},
        // Auto mode: any case, with or without a flag character.
        Case{"SwUpper", {"SW"}, kAuto}, Case{"SwLower", {"sw"}, kAuto},
        Case{"SwSlash", {"/sw"}, kAuto}, Case{"SwDashMixed", {"-Sw"}, kAuto},
        Case{"SwTwoDashesIsNotSw", {"--sw"}, kNothing}, Case{"SwPrefixOnly", {"SWX"}, kNothing},
        // Site number: "%d" of what follows; negative values and garbage leave -1.
        Case{"SiteNumberMinusOne", {"SNR=-1"}, kNothing},
        Case{"SiteNumberSeven", {"SNR=7"}, expect([](CommandLine& l) { l.siteNumber = 7; })},
        Case{"SiteNumberZero", {"snr=0"}, expect([](CommandLine& l) { l.siteNumber = 0; })},
        Case{"SiteNumberLeadingInteger", {"/SNR=12abc"}, expect([](CommandLine& l) {
                 // Only the leading integer of "12abc" is taken.
                 l.siteNumber = 12;
             })},
        Case{"SiteNumberBlanksAndPlus", {"SNR= +5"}, expect([](CommandLine& l) {
                 // The blank and the plus sign before 5 are skipped, as with %d.
                 l.siteNumber = 5;
             })},
        Case{"SiteNumberLetters", {"SNR=abc"}, kNothing},
        Case{"SiteNumberEmpty", {"SNR="}, kNothing},
        Case{"SiteNumberTooLarge", {"SNR=99999999999"}, kNothing},
        Case{"SiteNumberNegativeKeepsEarlier", {"SNR=4", "SNR=-2"}, expect([](CommandLine& l) {
                 // The later negative value does not replace the 4 already read.
                 l.siteNumber = 4;
             })},
        // Work order: quotes around the path removed, blanks kept.
        Case{"WorkOrderQuotedWithBlanks",
             {R"(SCF="C:\My Orders\a.xml")"},
             expect([](CommandLine& l) { l.workOrderPath = R"(C:\My Orders\a.xml)"; })},
        Case{"WorkOrderPlain", {"scf=/home/eng/orders/a.xml"}, expect([](CommandLine& l) {
                 l.workOrderPath = "/home/eng/orders/a.xml";
             })},
        Case{"WorkOrderOpeningQuoteOnly", {"SCF=\"a b.xml"}, expect([](CommandLine& l) {
                 // An opening quote without a closing one is still removed.
                 l.workOrderPath = "a b.xml";
             })},
        Case{"WorkOrderOnlyAQuote", {"SCF=\""}, kNothing},
        Case{"WorkOrderQuoteInsideKept", {"SCF=a\"b"}, expect([](CommandLine& l) {
                 // A quote inside the path is not at either end, so it stays.
                 l.workOrderPath = "a\"b";
             })},
        // Remote name: passed through as given, quotes removed.
        Case{"RemoteNameNumber", {"sobriquet", "12"}, expect([](CommandLine& l) {
                 l.remoteName = "12";
             })},
        Case{"RemoteNameWord", {"-SOBRIQUET", "unit12"}, expect([](CommandLine& l) {
                 l.remoteName = "unit12";
             })},
        Case{"RemoteNameQuoted", {"sobriquet", "\"north mast\""}, expect([](CommandLine& l) {
                 // Both quotes go and the blank between the words stays.
                 l.remoteName = "north mast";
             })},
        // Only a closing double quote is dropped: the last letter of the name stays.
        Case{"RemoteNameOpeningQuoteOnly", {"sobriquet", "\"unit12"}, expect([](CommandLine& l) {
                 // From "\"unit12" only the opening quote is removed, and the trailing 2 is kept.
                 l.remoteName = "unit12";
             })},
        Case{"RemoteNameJustAQuote", {"sobriquet", "\""}, kNothing},
        Case{"RemoteNameMissing", {"SW", "sobriquet"}, kAuto},
        // The name is taken as a name even when it reads as a switch.
        Case{"RemoteNameIsNotASwitch", {"sobriquet", "SW"}, expect([](CommandLine& l) {
                 // The argument after sobriquet is consumed as the name, so SW does not turn on
                 // auto mode.
                 l.remoteName = "SW";
             })},
        // Registration switches end the program; what follows is not read.
        Case{"RegServer", {"REGSERVER"}, kEnd}, Case{"UnregServerLower", {"/unregserver"}, kEnd},
        Case{"RegServerStopsParsing", {"SNR=3", "-RegServer", "SW"}, expect([](CommandLine& l) {
                 // The SNR=3 before the registration switch is kept, while the SW after it is
                 // never applied, so autoMode stays false.
                 l.siteNumber = 3;
                 l.endAtOnce = true;
             })},
        // Help and version, before the flag character is removed.
        Case{"HelpLong", {"--help"}, expect([](CommandLine& l) { l.showHelp = true; })},
        Case{"HelpShort", {"-h"}, expect([](CommandLine& l) { l.showHelp = true; })},
        Case{"HelpQuestion", {"-?"}, expect([](CommandLine& l) { l.showHelp = true; })},
        Case{"Version", {"--version"}, expect([](CommandLine& l) { l.showVersion = true; })},
        // Unknown arguments are ignored, and do not stop the others.
        Case{"UnknownIgnored", {"/foo", "bar", "-x=1", "", "-", "/"}, kNothing},
        Case{"All",
             {"bogus", "/SW", "SCF=\"o.xml\"", "SNR=9", "sobriquet", "\"u 1\""},
             expect([](CommandLine& l) {
                 // "bogus" is skipped without stopping the rest, and the leading slash of /SW is
                 // stripped.
                 l.autoMode = true;
                 l.workOrderPath = "o.xml";
                 l.siteNumber = 9;
                 l.remoteName = "u 1";
             })}),
    [](const ::testing::TestParamInfo<Case>& c) { return std::string(c.param.name); });

TEST(CommandLineUsage, ExplainsEverySwitchWithExamples) {
    const std::string text = usageText("orvento");
    // The program name passed in appears right after "Usage: ".
    EXPECT_TRUE(text.starts_with("Usage: orvento "));
    for (const char* word : {"SW", "SCF=", "SNR=", "sobriquet", "REGSERVER", "UNREGSERVER",
                             "--help", "-h", "--version", "Examples:", "  orvento SW SCF="})
        EXPECT_NE(text.find(word), std::string::npos) << word;
}

}  // namespace
}  // namespace orvento::app

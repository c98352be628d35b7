/*
 * Feeds INI texts to checkIniFile and checks the fault kind it reports and the line it names,
 * counting from 1, or that it reports no fault. Refused texts are grouped into foreign values,
 * names and escapes, and byte-level encoding. Separate suites list texts that must pass and check
 * that describeIniFault writes a fault with its line, and writes nothing when there is none.
 */
#include "platform/IniFileCheck.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace orvento::platform {
namespace {

// One refused text, with the fault checkIniFile must report and the line it must name, counting
// from 1.
struct RefusedCase {
    const char* name;
    std::string contents;
    IniFault fault;
    std::size_t line;
};

// gtest uses this to show a parameter, so a failing case appears under its short name instead of
// as the raw bytes of its contents.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class IniFileRefused : public ::testing::TestWithParam<RefusedCase> {};

// The kind and the line are compared separately, so a right kind on a wrong line still fails. Any
// fault must also make ok() false.
TEST_P(IniFileRefused, WithTheFaultAndItsLine) {
    const IniCheck check = checkIniFile(GetParam().contents);
    EXPECT_EQ(check.fault, GetParam().fault);
    EXPECT_EQ(check.line, GetParam().line);
    EXPECT_FALSE(check.ok());
}

using namespace std::string_literals;

// Values that QSettings would turn into something other than text or bytes, however the "@"
// is spelt: QSettings undoes quotes and escapes before it looks at the value.
INSTANTIATE_TEST_SUITE_P(
    ForeignValues, IniFileRefused,
    ::testing::Values(
        RefusedCase{"variant", "[Settings]\nResource=@Variant(\\0\\0\\0\\x7f)\n",
                    IniFault::ForeignValue, 2},
        RefusedCase{"date and time", "a=@DateTime(\\0\\0\\0\\x10)\n", IniFault::ForeignValue, 1},
        RefusedCase{"rectangle", "a=@Rect(1 2 3 4)\n", IniFault::ForeignValue, 1},
        RefusedCase{"size", "a=@Size(1 2)\n", IniFault::ForeignValue, 1},
        RefusedCase{"point", "a=@Point(1 2)\n", IniFault::ForeignValue, 1},
        RefusedCase{"invalid", "a=@Invalid()\n", IniFault::ForeignValue, 1},
        RefusedCase{"an @ that is not doubled", "a=@home\n", IniFault::ForeignValue, 1},
        RefusedCase{"byte array without its bracket", "a=@ByteArray(x\n", IniFault::ForeignValue,
                    1},
        RefusedCase{"quoted", "a=\"@Variant(\\0)\"\n", IniFault::ForeignValue, 1},
        RefusedCase{"after blanks", "a=   @Variant(\\0)\n", IniFault::ForeignValue, 1},
        RefusedCase{"after empty quotes", "a=\"\"@Variant(\\0)\n", IniFault::ForeignValue, 1},
        RefusedCase{"item of a list", "a=1, @Variant(\\0)\n", IniFault::ForeignValue, 1},
        RefusedCase{"after a quoted semicolon", "a=\"x;\", @Variant(\\0)\n", IniFault::ForeignValue,
                    1},
        RefusedCase{"hex escape", "a=\\x40Variant(\\0)\n", IniFault::ForeignValue, 1},
        RefusedCase{"octal escape", "a=\\100Variant(\\0)\n", IniFault::ForeignValue, 1},
        RefusedCase{"hex escape beyond 16 bits", "a=\\x10040Variant(\\0)\n", IniFault::ForeignValue,
                    1},
        RefusedCase{"after a dropped escape", "a=\\z@Variant(\\0)\n", IniFault::ForeignValue, 1},
        RefusedCase{"on a continued line", "a=\\\n@Variant(\\0)\n", IniFault::ForeignValue, 1},
        RefusedCase{"after a comment", "; settings\n[Settings]\na=@Variant(\\0)\n",
                    IniFault::ForeignValue, 3},
        RefusedCase{"after a byte order mark",
                    "\xEF\xBB\xBF"
                    "a=@Variant(\\0)\n",
                    IniFault::ForeignValue, 1}));

// Names are split at backslashes into parts, and no part may be empty. "[%2F]" decodes to a lone
// slash, and the doubled backslash in "Settings\\Devices" leaves an empty part between the two
// names. A percent must be followed by two hex digits, or by "U" and four hex digits, as the
// accepted "%U00F6" shows. A section header without its closing bracket, or a line without "=", is
// refused on that line.
INSTANTIATE_TEST_SUITE_P(
    Names, IniFileRefused,
    ::testing::Values(
        RefusedCase{"empty section", "[Settings]\na=1\n[]\na=2\n", IniFault::EmptyName, 3},
        RefusedCase{"blank section", "[ ]\na=2\n", IniFault::EmptyName, 1},
        RefusedCase{"section of a slash", "[%2F]\na=2\n", IniFault::EmptyName, 1},
        RefusedCase{"section with an empty part", "[Settings\\\\Devices]\n", IniFault::EmptyName,
                    1},
        RefusedCase{"empty value name", "[Settings]\n=1\n", IniFault::EmptyName, 2},
        RefusedCase{"value name with an empty part", "[Settings]\nCoordinates\\\\x=1\n",
                    IniFault::EmptyName, 2},
        RefusedCase{"value name starting with a separator", "\\a=1\n", IniFault::EmptyName, 1},
        RefusedCase{"percent without a code", "Local%2=1\n", IniFault::BadEscape, 1},
        RefusedCase{"percent with no hex digits", "Local%ZZPort=1\n", IniFault::BadEscape, 1},
        RefusedCase{"short wide code", "a%U12=1\n", IniFault::BadEscape, 1},
        RefusedCase{"section without its bracket", "[Settings\nLocal Port=5\n",
                    IniFault::UnclosedSection, 1},
        RefusedCase{"line without a value", "[Settings]\njust words\n", IniFault::NoValue, 2}));

INSTANTIATE_TEST_SUITE_P(
    Bytes, IniFileRefused,
    ::testing::Values(RefusedCase{"NUL in a value", "[Settings]\na=x\0y\n"s, IniFault::NulByte, 2},
                      RefusedCase{"NUL in a name", "a\0b=1\n"s, IniFault::NulByte, 1},
                      RefusedCase{"Latin-1 byte", "a=1\nb=caf\xE9\n", IniFault::NotUtf8, 2},
                      RefusedCase{"overlong slash", "a=\xC0\xAF\n", IniFault::NotUtf8, 1},
                      RefusedCase{"surrogate", "a=\xED\xA0\x80\n", IniFault::NotUtf8, 1},
                      RefusedCase{"above the last code point", "a=\xF4\x90\x80\x80\n",
                                  IniFault::NotUtf8, 1},
                      RefusedCase{"cut off at the end", "a=1\n\nb=\xE2\x82", IniFault::NotUtf8, 3},
                      RefusedCase{"in a comment", "; caf\xE9\na=1\n", IniFault::NotUtf8, 1}));

// A text that checkIniFile must pass without a fault.
struct AcceptedCase {
    const char* name;
    std::string contents;
};

void PrintTo(const AcceptedCase& c, std::ostream* os) {
    *os << c.name;
}

class IniFileAccepted : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(IniFileAccepted, HasNoFault) {
    const IniCheck check = checkIniFile(GetParam().contents);
    EXPECT_TRUE(check.ok()) << describeIniFault(check);
    EXPECT_EQ(check.line, 0u);
}

// "@@" and "@ByteArray(" or "@String(" are the forms of "@" allowed in a value. A semicolon
// outside quotes starts a comment, so a "@Variant" after it is never looked at. The refused set
// shows that a semicolon inside quotes does not start one. CRLF line ends, a byte order mark and
// the "[General]" and "[%General]" sections are allowed.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniFileAccepted,
    ::testing::Values(AcceptedCase{"empty file", ""},
                      AcceptedCase{"the store's own layout",
                                   "[Settings]\nLocal%20Port=3\nCoordinates\\MainFrm%20x1=10\n\n"
                                   "[Settings]\nResource=@ByteArray(\\0\\x1\\xff\\n)\n"},
                      AcceptedCase{"byte array with a comma", "a=\"@ByteArray(,)\"\n"},
                      AcceptedCase{"text starting with @", "a=@@home\n"},
                      AcceptedCase{"text with a NUL character", "a=@String(x\\0y)\n"},
                      AcceptedCase{"list", "a=1, 2\n"},
                      AcceptedCase{"a variant in a comment", "; a=@Variant(\\0)\na=1\n"},
                      AcceptedCase{"a variant after a semicolon", "a=x;@Variant(\\0)\n"},
                      AcceptedCase{"general sections", "[General]\na=1\n[%General]\nb=2\n"},
                      AcceptedCase{"byte order mark", "\xEF\xBB\xBF[Settings]\na=1\n"},
                      AcceptedCase{"UTF-8 text", "a=gr\xC3\xBC\xC3\x9F \xF0\x9F\x93\xA1\n"},
                      AcceptedCase{"wide name code", "Gr%U00F6%DFe=1\n"},
                      AcceptedCase{"blanks around names and values", "  Access Levels =  On  \n"},
                      AcceptedCase{"CRLF line ends", "[Settings]\r\nLocal%20Port=3\r\n"}));

// The description is "line N: " followed by the text for the fault kind. A file with no fault
// gives an empty description.
TEST(IniFileFault, IsDescribedWithItsLine) {
    EXPECT_EQ(describeIniFault(checkIniFile("a=1\n[]\n")),
              "line 2: an empty section or value name");
    EXPECT_EQ(describeIniFault(checkIniFile("a=1\n")), "");
}

}  // namespace
}  // namespace orvento::platform

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "TempFolder.h"
#include "app/StringOverrides.h"
#include "core/StringTable.h"

namespace orvento::app {
namespace {

using core::strings::kPacketSizeOdd;
using core::strings::kPacketSizeRange;
using core::strings::kVersion;

// A string table and a folder to put "LMU.000" in.
class StringOverridesTest : public ::testing::Test {
protected:
    // Writes the content under the fixed file name, replacing any earlier file, and loads it into
    // m_table; the error text and count come back through m_error and m_count.
    OverrideResult load(std::string_view content) {
        const auto file = m_folder.write(kStringOverridesFileName, content);
        return loadStringOverrides(file, m_table, m_error, &m_count);
    }
    // The three texts that a rejected or empty file must leave as built in; a fresh table gives
    // the same texts.
    void expectBuiltInTexts() const {
        EXPECT_EQ(m_table.text(kVersion), "Version 4.5");
        EXPECT_EQ(m_table.text(kPacketSizeOdd), "Packet size must be even!");
        EXPECT_EQ(m_table.text(kPacketSizeRange), "Packet size must be between 128 and 256!");
    }

    test::TempFolder m_folder;
    core::StringTable m_table;
    // Starts non-empty so a test can see the loader clear it on success or on a missing file.
    std::string m_error = "stale";
    // Starts at -1 so a test can see the loader set it, including to 0 on each failure.
    int m_count = -1;
};

TEST_F(StringOverridesTest, FileBesideTheProgram) {
    // The file sits directly in the given folder, under kStringOverridesFileName.
    EXPECT_EQ(stringOverridesPath("/opt/orvento/bin"),
              std::filesystem::path("/opt/orvento/bin/LMU.000"));
}

TEST_F(StringOverridesTest, ReplacesTextsByNumber) {
    // The last number, 4294967295, is the largest 32-bit unsigned value and is still accepted; one
    // more is refused as out of range in the malformed cases.
    EXPECT_EQ(load("32796=Version 5.0\n"
                   "61294=Die Paketgröße muss gerade sein!\n"
                   "4294967295=the last number\n"),
              OverrideResult::Loaded);
    EXPECT_EQ(m_count, 3);
    EXPECT_EQ(m_error, "");
    EXPECT_EQ(m_table.text(kVersion), "Version 5.0");
    EXPECT_EQ(m_table.text(kPacketSizeOdd), "Die Paketgröße muss gerade sein!");
    EXPECT_EQ(m_table.text(4294967295u), "the last number");
    // Numbers not in the file keep their built-in text.
    EXPECT_EQ(m_table.text(kPacketSizeRange), "Packet size must be between 128 and 256!");
}

TEST_F(StringOverridesTest, EscapesBlanksAndEqualsSigns) {
    EXPECT_EQ(load("1=two\\nlines\n"
                   "2=a\\tb\\rc\n"
                   "3=back\\\\slash \\\\n\n"
                   "4=  kept blanks and = signs  \n"
                   "  5  =blanks around the number\n"
                   "6=\n"),
              OverrideResult::Loaded);
    EXPECT_EQ(m_count, 6);
    EXPECT_EQ(m_table.text(1), "two\nlines");
    EXPECT_EQ(m_table.text(2), "a\tb\rc");
    EXPECT_EQ(m_table.text(3), "back\\slash \\n");
    EXPECT_EQ(m_table.text(4), "  kept blanks and = signs  ");
    EXPECT_EQ(m_table.text(5), "blanks around the number");
    EXPECT_EQ(m_table.text(6), "");
}

TEST_F(StringOverridesTest, CommentsBlankLinesCrLfAndByteOrderMark) {
    // A leading byte order mark, CRLF endings, blank and whitespace-only lines and indented '#'
    // comments are all skipped. The last line has no newline and is still read, as a comment, so
    // only 32796 is counted.
    EXPECT_EQ(load("\xEF\xBB\xBF# texts of the field build\r\n"
                   "\r\n"
                   "   \t\n"
                   "  # indented comment\n"
                   "32796=Version 5.0\r\n"
                   "# 61294=not applied"),
              OverrideResult::Loaded);
    EXPECT_EQ(m_count, 1);
    EXPECT_EQ(m_table.text(kVersion), "Version 5.0");
    EXPECT_EQ(m_table.text(kPacketSizeOdd), "Packet size must be even!");
}

// The program's version wins over the built-in text and over one the file gave.
TEST_F(StringOverridesTest, TheProgramsVersionReplacesEveryVersionText) {
    // applyProgramVersion writes "Version " followed by the given version into kVersion.
    applyProgramVersion(m_table, "0.1.0");
    EXPECT_EQ(m_table.text(kVersion), "Version 0.1.0");
    // The file's own version text is loaded in between, yet applying the program version
    // afterwards replaces it again.
    ASSERT_EQ(load("32796=Version 5.0\n"), OverrideResult::Loaded);
    applyProgramVersion(m_table, "0.2.0");
    EXPECT_EQ(m_table.text(kVersion), "Version 0.2.0");
}

TEST_F(StringOverridesTest, EmptyFileIsLoadedWithNothing) {
    // Zero bytes is a valid file with no lines: Loaded, with a count of 0.
    EXPECT_EQ(load(""), OverrideResult::Loaded);
    EXPECT_EQ(m_count, 0);
    expectBuiltInTexts();
}

TEST_F(StringOverridesTest, MissingFileIsNotAnError) {
    // A file that does not exist gives NoFile with the error cleared, not a failure.
    EXPECT_EQ(
        loadStringOverrides(m_folder.path() / kStringOverridesFileName, m_table, m_error, &m_count),
        OverrideResult::NoFile);
    EXPECT_EQ(m_error, "");
    EXPECT_EQ(m_count, 0);
    expectBuiltInTexts();
}

TEST_F(StringOverridesTest, FolderInsteadOfTheFileIsUnreadable) {
    const auto file = m_folder.path() / kStringOverridesFileName;
    // A directory under the file's name cannot be read as a file: the result is Unreadable with a
    // message, the count is 0 and no text changes.
    std::filesystem::create_directory(file);
    EXPECT_EQ(loadStringOverrides(file, m_table, m_error, &m_count), OverrideResult::Unreadable);
    EXPECT_NE(m_error, "");
    EXPECT_EQ(m_count, 0);
    expectBuiltInTexts();
}

TEST_F(StringOverridesTest, CountIsOptional) {
    const auto file = m_folder.write(kStringOverridesFileName, "32796=V\n");
    // Called without the count argument.
    EXPECT_EQ(loadStringOverrides(file, m_table, m_error), OverrideResult::Loaded);
    EXPECT_EQ(m_table.text(kVersion), "V");
}

TEST_F(StringOverridesTest, SizeIsCappedAtOneMebibyte) {
    // The content is exactly kMaxStringOverridesSize bytes: the 6-byte prefix "32796=" plus 'x'
    // padding, so the loaded text is the size minus 6. One more byte makes the file Malformed,
    // with a message mentioning "1 MiB" and the table untouched.
    std::string content = "32796=";
    content.resize(kMaxStringOverridesSize, 'x');
    EXPECT_EQ(load(content), OverrideResult::Loaded);
    EXPECT_EQ(m_table.text(kVersion).size(), kMaxStringOverridesSize - 6);

    // A new table, so the first load's text cannot mask whether the oversized file changed
    // anything.
    core::StringTable fresh;
    content += 'x';
    const auto file = m_folder.write(kStringOverridesFileName, content);
    EXPECT_EQ(loadStringOverrides(file, fresh, m_error, &m_count), OverrideResult::Malformed);
    EXPECT_NE(m_error.find("1 MiB"), std::string::npos) << m_error;
    EXPECT_EQ(m_count, 0);
    EXPECT_EQ(fresh.text(kVersion), "Version 4.5");
}

// One malformed-line case: name becomes the test's name, content is the bad line, and error is the
// exact message expected.
struct MalformedCase {
    const char* name;
    std::string_view content;
    const char* error;  // what the message says
};

// Lets gtest print a case by its name when it reports a failure.
std::ostream& operator<<(std::ostream& os, const MalformedCase& c) {
    return os << c.name;
}

class MalformedFiles : public StringOverridesTest,
                       public ::testing::WithParamInterface<MalformedCase> {};

// A bad line anywhere rejects the whole file: the good lines before it are not applied either.
TEST_P(MalformedFiles, ChangeNothingAndNameTheLine) {
    const std::string content = "# good lines first\n32796=Version 5.0\n61294=even!\n" +
                                std::string(GetParam().content) + "\n61284=after\n";
    EXPECT_EQ(load(content), OverrideResult::Malformed);
    EXPECT_EQ(m_error, GetParam().error);
    EXPECT_EQ(m_count, 0);
    expectBuiltInTexts();
}

// The lambda gives each instance its case name. NulByte passes an explicit length of 5 so the
// embedded zero byte stays in the view.
INSTANTIATE_TEST_SUITE_P(
    Lines, MalformedFiles,
    ::testing::Values(
        MalformedCase{"NoEquals", "just some text", "line 4: no '=' (expected NUMBER=TEXT)"},
        MalformedCase{"NoNumber", "=text", "line 4: no number before '='"},
        MalformedCase{"NotANumber", "abc=text", "line 4: 'abc' is not a number"},
        MalformedCase{"NegativeNumber", "-5=text", "line 4: '-5' is not a number"},
        MalformedCase{"HexNumber", "0x10=text", "line 4: '0x10' is not a number"},
        MalformedCase{"BlankInsideNumber", "32 796=text", "line 4: '32 796' is not a number"},
        MalformedCase{"NumberOutOfRange", "4294967296=text",
                      "line 4: number 4294967296 is out of range (0 to 4294967295)"},
        MalformedCase{"HugeNumber", "123456789012345678901234567890=text",
                      "line 4: number 123456789012345678901234567890 is out of range (0 to "
                      "4294967295)"},
        MalformedCase{"UnknownEscape", "7=a\\qb",
                      "line 4: unknown escape \\q (known: \\n, \\r, \\t, \\\\)"},
        MalformedCase{"TrailingBackslash", "7=ends in \\",
                      "line 4: a backslash ends the line (write \\\\ for a backslash)"},
        MalformedCase{"DuplicateNumber", "32796=again",
                      "line 4: number 32796 was already given on line 2"},
        MalformedCase{"InvalidUtf8", "7=caf\xE9", "line 4: not UTF-8 text"},
        MalformedCase{"OverlongUtf8", "7=\xC0\xAF", "line 4: not UTF-8 text"},
        MalformedCase{"Surrogate", "7=\xED\xA0\x80", "line 4: not UTF-8 text"},
        MalformedCase{"TruncatedUtf8", "7=\xE2\x82", "line 4: not UTF-8 text"},
        MalformedCase{"NulByte", std::string_view("7=a\0b", 5), "line 4: not UTF-8 text"}),
    [](const ::testing::TestParamInfo<MalformedCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace orvento::app

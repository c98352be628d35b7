/*
 * Checks readTokenFile and tokenProblem against real files in a temporary folder named after the
 * process id. The fixture creates that folder when each test starts and removes it with everything
 * in it afterwards. A readable file must yield its single line trimmed of blanks and line ends. A
 * failing read must give an exact message that starts with the quoted path, and must leave the
 * token untouched. A named pipe and a file with no permissions cover reads that could block or be
 * refused.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/TokenFile.h"

namespace orvento::core {
namespace {

// A folder of its own for token files.
class TokenFileTest : public ::testing::Test {
protected:
    TokenFileTest() { std::filesystem::create_directories(m_folder); }
    ~TokenFileTest() override { std::filesystem::remove_all(m_folder); }
    // Truncates any earlier file of the same name, so reusing "t" across loop cases overwrites the
    // previous case's contents, then returns the path to pass to readTokenFile.
    std::string write(const std::string& name, const std::string& content) {
        const auto path = m_folder / name;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
        return path.string();
    }
    // The prefix that every readTokenFile error message begins with, so expected messages can be
    // compared exactly.
    std::string quoted(const std::string& path) const { return "the token file '" + path + "'"; }

    // Including the process id keeps two test runs at the same time from sharing, or removing,
    // each other's folder.
    std::filesystem::path m_folder = std::filesystem::temp_directory_path() /
                                     ("orvento-token-file-" + std::to_string(::getpid()));
};

TEST_F(TokenFileTest, TheTokenIsTheFilesOneLineWithoutBlanksAndLineEnds) {
    struct Case {
        const char* name;
        std::string contents;
        const char* token;
    };
    const Case cases[] = {
        {"line without an end", "s3cret-token", "s3cret-token"},
        {"line with a line end", "s3cret-token\n", "s3cret-token"},
        {"line with a CR LF end", "s3cret-token\r\n", "s3cret-token"},
        {"blank lines after the token", "s3cret-token\n\n", "s3cret-token"},
        {"blanks around the token", "  s3cret \r\n", "s3cret"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string token;
        std::string error;
        // The error is streamed only when the read fails, to show why the file was refused.
        EXPECT_TRUE(readTokenFile(write("t", c.contents), token, error)) << error;
        EXPECT_EQ(token, c.token);
    }
}

TEST_F(TokenFileTest, AFileThatHoldsNoTokenIsAClearErrorAndChangesNothing) {
    const std::string folder = m_folder.string();
    struct Case {
        const char* name;
        std::string path;
        std::string error;
    };
    // The missing-file message ends with the system's error text. The size case writes one byte
    // beyond kMaxTokenFileSize. A file holding only a blank and a line end counts as empty, just
    // like a file of zero bytes.
    const Case cases[] = {
        {"missing", folder + "/missing",
         quoted(folder + "/missing") + " cannot be read: No such file or directory"},
        {"a folder", folder, quoted(folder) + " is a folder: give the file that holds the token"},
        {"empty file", write("empty", ""),
         quoted(folder + "/empty") + " is empty: put the token in it"},
        {"only a line end", write("blank", " \n"),
         quoted(folder + "/blank") + " is empty: put the token in it"},
        {"two lines", write("two", "s3cret\ntoken\n"),
         quoted(folder + "/two") + " holds more than one line: put the token alone in it"},
        {"a blank inside", write("space", "s3cret token\n"),
         quoted(folder + "/space") +
             ": a token is one word of visible ASCII characters: no blanks, no other characters"},
        {"larger than a token", write("large", std::string(kMaxTokenFileSize + 1, 'x')),
         quoted(folder + "/large") + " is too large to hold a token: put the token alone in it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeded with a value so each case can see that a failed read leaves the token as it was.
        std::string token = "before";
        std::string error;
        EXPECT_FALSE(readTokenFile(c.path, token, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(token, "before");
    }
}

TEST_F(TokenFileTest, APipeNobodyWritesToReadsAsEmptyAndDoesNotWait) {
    const std::string fifo = (m_folder / "fifo").string();
    // With no writer ever opening the pipe, the read must return at once rather than block the
    // test, and it is then reported as empty.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string token;
    std::string error;
    EXPECT_FALSE(readTokenFile(fifo, token, error));
    EXPECT_EQ(error, quoted(fifo) + " is empty: put the token in it");
}

TEST_F(TokenFileTest, AnUnreadableFileSaysSo) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    const std::string path = write("locked", "s3cret");
    // No permission bits at all, so opening fails with the system's permission error. Running as
    // root would get past this, which is why the test is skipped there.
    std::filesystem::permissions(path, std::filesystem::perms::none);
    std::string token;
    std::string error;
    EXPECT_FALSE(readTokenFile(path, token, error));
    EXPECT_EQ(error, quoted(path) + " cannot be read: Permission denied");
}

TEST(TokenProblemTest, ATokenIsOneWordOfVisibleAscii) {
    // An empty string means no problem. Each bad input is either empty or holds a space, a tab, a
    // line end, a byte outside ASCII, DEL or a NUL. The NUL case is built with an explicit length
    // of 3 so the string is not cut at the NUL.
    EXPECT_EQ(tokenProblem("s3cret-token_~!"), "");
    for (const std::string& bad :
         {std::string(), std::string("a b"), std::string("a\tb"), std::string("a\nb"),
          std::string("caf\xC3\xA9"), std::string("a\x7F"), std::string("a\0b", 3)})
        EXPECT_NE(tokenProblem(bad), "") << bad;
}

}  // namespace
}  // namespace orvento::core

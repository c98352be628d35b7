/*
 * Tests where the help manual is looked for and when missingHelpMessage reports it missing. The
 * manual is orvento-help.html in the given program folder; the message names that path and appears
 * unless the path is a readable file, so a folder, a dangling link and a file without read
 * permission all count as missing.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "TempFolder.h"
#include "app/HelpFile.h"

namespace orvento::app {
namespace {

TEST(HelpFile, BesideTheProgram) {
    EXPECT_EQ(helpFilePath("/opt/orvento/bin"),
              std::filesystem::path("/opt/orvento/bin/orvento-help.html"));
}

TEST(HelpFile, PresentManualGivesNoMessage) {
    const test::TempFolder folder;
    folder.write("orvento-help.html", "<html></html>");
    EXPECT_EQ(missingHelpMessage(helpFilePath(folder.path())), std::nullopt);
}

TEST(HelpFile, MissingManualNamesThePath) {
    const test::TempFolder folder;
    const auto file = helpFilePath(folder.path());
    EXPECT_EQ(missingHelpMessage(file), "Help file not found:\r\n" + file.string());
}

TEST(HelpFile, FolderInsteadOfTheManualIsMissing) {
    const test::TempFolder folder;
    const auto file = helpFilePath(folder.path());
    std::filesystem::create_directory(file);
    EXPECT_EQ(missingHelpMessage(file), "Help file not found:\r\n" + file.string());
}

TEST(HelpFile, DanglingLinkIsMissing) {
    const test::TempFolder folder;
    const auto file = helpFilePath(folder.path());
    std::filesystem::create_symlink(folder.path() / "gone.html", file);
    EXPECT_EQ(missingHelpMessage(file), "Help file not found:\r\n" + file.string());
}

TEST(HelpFile, UnreadableManualIsMissing) {
    // Root can read a file that grants no permissions, so this case only holds for other users.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    const test::TempFolder folder;
    const auto file = folder.write("orvento-help.html", "<html></html>");
    ::chmod(file.c_str(), 0);
    EXPECT_EQ(missingHelpMessage(file), "Help file not found:\r\n" + file.string());
}

}  // namespace
}  // namespace orvento::app

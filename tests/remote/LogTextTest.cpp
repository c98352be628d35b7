// What clients send reaches the service's log escaped: one line per event, whatever they send.

#include <gtest/gtest.h>

#include "LogText.h"
#include "ServiceRig.h"

namespace orvento::halde::test {
namespace {

TEST(HaldeLogTextTest, ControlCharactersAndBrokenUtf8AreEscaped) {
    struct Case {
        const char* name;
        std::string text;
        std::string logged;
    };
    const Case cases[] = {
        {"plain", "lab-1 (lab/1)", "lab-1 (lab/1)"},
        {"empty", "", ""},
        {"line feed", "lab\nhaldesvc: forged", "lab\\nhaldesvc: forged"},
        {"carriage return and tab", "a\rb\tc", "a\\rb\\tc"},
        {"other C0 controls, NUL among them", std::string("a\0b\x1b[2J\x07", 8),
         "a\\x00b\\x1B[2J\\x07"},
        {"delete", "a\x7f", "a\\x7F"},
        {"a backslash cannot fake an escape", "a\\nb", "a\\\\nb"},
        {"printable UTF-8 stays", "Z\xc3\xbcrich \xe2\x82\xac \xf0\x9f\x93\xa1",
         "Z\xc3\xbcrich \xe2\x82\xac \xf0\x9f\x93\xa1"},
        {"C1 control (NEL)", "a\xc2\x85z", "a\\xC2\\x85z"},
        {"C1 control (CSI)",
         "\xc2\x9b"
         "2J",
         "\\xC2\\x9B2J"},
        {"line and paragraph separators", "a\xe2\x80\xa8z\xe2\x80\xa9", "a\\u2028z\\u2029"},
        {"a lone 8-bit byte",
         "a\x9b"
         "2J",
         "a\\x9B2J"},
        {"a stray continuation byte", "\x80z", "\\x80z"},
        {"an overlong slash", "\xc0\xaf", "\\xC0\\xAF"},
        {"an overlong line feed", "\xe0\x80\x8a", "\\xE0\\x80\\x8A"},
        {"a surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"cut short at the end", "ab\xe2\x82", "ab\\xE2\\x82"},
        {"cut short by a line feed", "\xe2\x82\n", "\\xE2\\x82\\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(escapeForLog(c.text), c.logged);
    }
}

// The forged target holds a line feed, a carriage return and an ESC sequence, and imitates a real
// "opened" log line.
TEST(HaldeLogTextTest, ATargetCannotForgeALogLine) {
    ServiceRig rig;
    ASSERT_TRUE(rig.start({simulatedUnit("lab-1", "lab/1")}));
    auto link = rig.link();
    const std::string forged = "lab/9\nhaldesvc: 127.0.0.1 opened lab-1 (lab/1)\r\x1b[1A";
    EXPECT_EQ(link->Open(forged), link::serviceError(link::kServiceUnknownTarget));
    const std::vector<std::string> log = rig.log();
    // Exactly one entry means the forged text did not split off into a second, fake log line.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("could not open \"lab/9\\nhaldesvc: 127.0.0.1 opened lab-1 (lab/1)"
                          "\\r\\x1B[1A\": "),
              std::string::npos)
        << log[0];
    // The entry itself holds no raw line feed, carriage return or ESC byte.
    EXPECT_EQ(log[0].find_first_of("\n\r\x1b"), std::string::npos) << log[0];
}

}  // namespace
}  // namespace orvento::halde::test

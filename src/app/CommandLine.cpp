#include "app/CommandLine.h"

#include <array>
#include <cctype>
#include <charconv>
#include <optional>

namespace orvento::app {

namespace {

char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

// The argument as the switches are compared: one leading '-' or '/' removed.
std::string_view withoutFlag(std::string_view argument) {
    if (!argument.empty() && (argument.front() == '-' || argument.front() == '/'))
        argument.remove_prefix(1);
    return argument;
}

// A value that may be given in double quotes: the opening quote is skipped and a closing quote
// dropped. A value with only an opening quote keeps everything after it.
std::string unquoted(std::string_view value) {
    if (value.empty() || value.front() != '"') return std::string(value);
    value.remove_prefix(1);
    if (!value.empty() && value.back() == '"') value.remove_suffix(1);
    return std::string(value);
}

// The leading integer of text as "%d" reads it: blanks, an optional sign, digits. Nothing when
// there are no digits or the number does not fit an int.
std::optional<int> leadingInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0)
        ++i;
    text.remove_prefix(i);
    const bool plus = !text.empty() && text.front() == '+';
    if (plus) text.remove_prefix(1);
    // from_chars takes a '-' itself but not a '+' followed by another sign.
    if (plus && !text.empty() && text.front() == '-') return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{}) return std::nullopt;
    return value;
}

constexpr std::string_view kWorkOrderPrefix = "SCF=";
constexpr std::string_view kSiteNumberPrefix = "SNR=";

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine result;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view raw = arguments[i];
        // Checked before the flag is removed: "--help" would otherwise read as "-help".
        if (raw == "--help" || raw == "-h" || raw == "-?") {
            result.showHelp = true;
            continue;
        }
        if (raw == "--version") {
            result.showVersion = true;
            continue;
        }

        const std::string_view arg = withoutFlag(raw);
        if (equalsNoCase(arg, "REGSERVER") || equalsNoCase(arg, "UNREGSERVER")) {
            result.endAtOnce = true;
            return result;
        }
        if (equalsNoCase(arg, "SW")) {
            result.autoMode = true;
        } else if (equalsNoCase(arg, "sobriquet")) {
            // The name is the next argument; without one the switch means nothing.
            if (i + 1 < arguments.size()) result.remoteName = unquoted(withoutFlag(arguments[++i]));
        } else if (startsWithNoCase(arg, kWorkOrderPrefix)) {
            result.workOrderPath = unquoted(arg.substr(kWorkOrderPrefix.size()));
        } else if (startsWithNoCase(arg, kSiteNumberPrefix)) {
            const auto number = leadingInteger(arg.substr(kSiteNumberPrefix.size()));
            if (number && *number >= 0) result.siteNumber = *number;
        }
    }
    return result;
}

std::string usageText(std::string_view programName) {
    std::string text;
    text += "Usage: ";
    text += programName;
    text += " [SW] [SCF=<work order file>] [SNR=<site number>] [sobriquet <unit name>]\n";
    text += R"(
Commissions and maintains LMU units over a serial link or through the Halde service.

Switches are not case sensitive and may start with '-' or '/' (SW, -sw and /SW are the same).

  SW                    Automatic mode: after the communication parameters are confirmed,
                        connect on the local port, put the unit into commissioning mode,
                        open the work order (SCF=) and start the commissioning wizard.
  SCF=<file>            The work order file to use. Put the whole switch in double quotes
                        when the path has blanks in it: "SCF=My Orders/a.xml" or
                        SCF="My Orders/a.xml" (the quotes around the path are removed).
  SNR=<n>               The site number, a whole number of 0 or more; other values are
                        ignored.
  sobriquet <name>      Connect to the unit of this name through the Halde service at start.
                        The name may be in double quotes. A name that reads as a number other
                        than 0 (as "12") is not used. Settings changed during such a run are
                        not saved.
  REGSERVER, UNREGSERVER
                        Accepted for compatibility; the program ends at once.
  -h, --help, -?        Print this text and exit.
  --version             Print the version and exit.

Other arguments are ignored.

Examples:
)";
    const std::array<std::string_view, 4> examples = {
        " SW SCF=/home/engineer/orders/site-17.xml SNR=17",
        " \"SCF=/home/engineer/My Orders/a.xml\"",
        " sobriquet unit12",
        " -sw /snr=3",
    };
    for (const std::string_view example : examples) {
        text += "  ";
        text += programName;
        text += example;
        text += '\n';
    }
    return text;
}

}  // namespace orvento::app

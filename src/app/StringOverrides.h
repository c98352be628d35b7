#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/StringTable.h"

// The optional file "LMU.000" beside the program replaces built-in texts by number. It is UTF-8
// text, one entry a line:
//
//   # a comment: the first character of the line that is not a blank is '#'
//   61284=Packet size must be between 128 and 256 bytes.
//   61264=No connection.\nCheck the cable.
//
// NUMBER is a decimal text number from 0 to 4294967295, blanks around it allowed. TEXT is
// everything after the first '=' up to the end of the line, blanks included, with the escapes
// \n (line feed), \r (carriage return), \t (tab) and \\ (backslash); any other backslash is an
// error. Blank lines are skipped; lines may end in CR LF; a UTF-8 byte order mark at the start is
// skipped. A number given twice is an error. The file is taken whole or not at all: one bad line
// and no text is replaced.
namespace orvento::app {

inline constexpr std::string_view kStringOverridesFileName = "LMU.000";
inline constexpr std::uintmax_t kMaxStringOverridesSize = 1024 * 1024;  // bytes

enum class OverrideResult {
    NoFile,      // there is no such file: the built-in texts stay
    Loaded,      // every entry was applied
    Malformed,   // a line is not an entry, or the file is too large; nothing applied
    Unreadable,  // the file exists but cannot be read (a folder, no permission); nothing applied
};

using StringOverride = std::pair<std::uint32_t, std::string>;

// Where the file is looked for: beside the program.
std::filesystem::path stringOverridesPath(const std::filesystem::path& programDir);

// Parses the file's contents. False with error naming the line and the fault when a line is bad;
// entries is then left empty.
bool parseStringOverrides(std::string_view content, std::vector<StringOverride>& entries,
                          std::string& error);

// Reads file and applies its texts to table. error says what went wrong for Malformed and
// Unreadable and is cleared otherwise; count (when given) gets the number of texts replaced.
OverrideResult loadStringOverrides(const std::filesystem::path& file, core::StringTable& table,
                                   std::string& error, int* count = nullptr);

// The version text that the About box and the splash picture show: "Version " and the program's
// own version, the one --version prints. It replaces the built-in text and one the file gave, so
// that the program names a single version everywhere.
void applyProgramVersion(core::StringTable& table, std::string_view version);

}  // namespace orvento::app

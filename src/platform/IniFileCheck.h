#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A strict check of a settings file before QSettings parses it. QSettings reads more from an
// INI file than this program ever writes there: serialised variants ("@Variant(...)",
// "@DateTime(...)") whose size fields it trusts, geometry values, and names and bytes it cannot
// write back as they were. The check splits the file into lines, names and values the way
// QSettings does, and accepts only what the settings store writes itself, so that anything else
// makes the file unreadable before QSettings has seen it.
namespace orvento::platform {

enum class IniFault {
    None,
    NotUtf8,          // bytes that are not UTF-8 text
    NulByte,          // a NUL byte
    UnclosedSection,  // "[name" without its "]"
    EmptyName,        // a section or value name that is empty or has an empty part ("a//b")
    BadEscape,        // a "%" in a name not followed by two hex digits, or by U and four
    NoValue,          // a line that is neither a section, a value nor a comment
    ForeignValue      // a value starting with "@" other than "@@", "@ByteArray(" and "@String("
};

struct IniCheck {
    IniFault fault = IniFault::None;
    std::size_t line = 0;  // where the fault is, from 1; 0 when there is none

    bool ok() const { return fault == IniFault::None; }
};

// The first fault of the file's contents.
IniCheck checkIniFile(std::string_view contents);

// The fault as a sentence for the user ("line 3: ..."); empty when there is none.
std::string describeIniFault(const IniCheck& check);

}  // namespace orvento::platform

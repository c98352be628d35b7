// The settings file check that runs before the settings are read: any content gets a verdict, and
// a fault a sentence.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/IniFileCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view contents(reinterpret_cast<const char*>(data), size);
    const orvento::platform::IniCheck check = orvento::platform::checkIniFile(contents);
    if (!check.ok() && orvento::platform::describeIniFault(check).empty()) __builtin_trap();
    return 0;
}

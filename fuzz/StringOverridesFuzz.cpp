// The string-override file beside the program: any content is refused with a reason or read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/StringOverrides.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<orvento::app::StringOverride> entries;
    std::string error;
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    if (!orvento::app::parseStringOverrides(content, entries, error) && error.empty())
        __builtin_trap();  // a refusal must say why
    return 0;
}

#include "core/Text.h"

namespace orvento::core {

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const auto lower = [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::string fillIn(std::string_view format, std::initializer_list<std::string_view> values) {
    constexpr std::string_view kFlagsAndWidth = "-+ #0123456789.";
    constexpr std::string_view kConversions = "diuxXsc";
    std::string out;
    out.reserve(format.size());
    const auto* next = values.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        std::size_t end = i + 1;
        if (end < format.size() && format[end] == '%') {
            out += '%';
            i = end;
            continue;
        }
        while (end < format.size() && kFlagsAndWidth.find(format[end]) != std::string_view::npos)
            ++end;
        if (end < format.size() && format[end] == 'l') ++end;
        if (end >= format.size() || kConversions.find(format[end]) == std::string_view::npos) {
            out += format[i];  // a lone percent sign stays as it is
            continue;
        }
        if (next != values.end()) out += *next++;
        i = end;
    }
    return out;
}

}  // namespace orvento::core

#pragma once

#include <cstdint>

// The fixed colours of the monitoring views, as plain values (the widgets turn them into their
// toolkit's colours; the platform's window and text colours are the theme's).
namespace orvento::monitor {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kLabelBackground{250, 230, 150};   // light yellow of a row's first column
inline constexpr Rgb kGoodColour{0, 160, 32};           // green
inline constexpr Rgb kBadColour{160, 32, 0};            // dark red
inline constexpr Rgb kIntermediateColour{255, 215, 0};  // gold

}  // namespace orvento::monitor

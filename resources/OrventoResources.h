#pragma once

#include <array>
#include <string>
#include <string_view>

// Names of the pictures compiled into the program by the orvento_resources library.
namespace orvento::resources {

// The toolbar's icons in toolbar order, each ":/icons/<name>.svg" with a 16 x 16 view box. The
// last one, Installation Checks, issues the same command as Installation Status.
inline constexpr std::array<std::string_view, 12> kToolbarIcons = {
    "open-work-order", "local-connection",     "remote-connection",        "disconnect",
    "commission-mode", "commissioning-wizard", "commissioning-report",     "gps-status",
    "gsm-status",      "installation-status",  "constellation-statistics", "installation-checks",
};

// The program's icon, ":/icons/orvento.svg", with a 48 x 48 view box.
inline constexpr std::string_view kProgramIcon = "orvento";

// The splash and About picture, 500 x 300. The program writes the version and build date into
// its light band at the lower left.
inline constexpr std::string_view kSplashPath = ":/splash.svg";

// The commissioning wizard's page pictures, ":/wizard/<name>.svg", 120 x 180.
inline constexpr std::array<std::string_view, 6> kWizardPictures = {
    "lmu-unit", "gps-antenna", "bts-mast", "radio-waves", "system-rack", "clock",
};

// The resource path of an icon: ":/icons/<name>.svg".
std::string iconPath(std::string_view name);

}  // namespace orvento::resources

/*
 * Builds an icon's resource path by wrapping its name in the icons prefix and ".svg".
 */
#include "OrventoResources.h"

namespace orvento::resources {

std::string iconPath(std::string_view name) {
    std::string path = ":/icons/";
    path += name;
    path += ".svg";
    return path;
}

}  // namespace orvento::resources

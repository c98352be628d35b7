#pragma once

#include <string>
#include <string_view>

#include "core/TokenFile.h"

// Checks of option values that CLI11 cannot do by itself. Each returns an empty text when the value
// is fine, otherwise what is wrong with it and what to give instead.
namespace orvento::cli {

// --device: a path, not empty (an empty one would quietly mean port 1).
std::string deviceProblem(std::string_view device);

// --service: HOST:PORT with a port from 1 to 65535 ([v6-address]:PORT for IPv6).
std::string serviceAddressProblem(std::string_view address);

// The token checks and the token file reader are the program's shared ones.
using core::readTokenFile;
using core::tokenProblem;

}  // namespace orvento::cli

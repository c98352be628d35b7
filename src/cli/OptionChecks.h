#pragma once

#include <string>
#include <string_view>

// Checks of option values that CLI11 cannot do by itself. Each returns an empty text when the value
// is fine, otherwise what is wrong with it and what to give instead.
namespace orvento::cli {

// --device: a path, not empty (an empty one would quietly mean port 1).
std::string deviceProblem(std::string_view device);

// --service: HOST:PORT with a port from 1 to 65535 ([v6-address]:PORT for IPv6).
std::string serviceAddressProblem(std::string_view address);

// A token for the Halde service: printable ASCII without blanks, as the call metadata carries it.
std::string tokenProblem(std::string_view token);

// Reads the token from a file, so that it never shows in the process list: the file's first line
// without its end and surrounding blanks; a line end after it is fine. False, with the reason in
// error, when the file cannot be read, is empty, holds more than one line or is not a token.
bool readTokenFile(const std::string& path, std::string& token, std::string& error);

}  // namespace orvento::cli

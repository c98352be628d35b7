#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The token that a Halde client presents and the service expects. It travels in a call's metadata,
// so it is one word of visible ASCII characters; people keep it in a file so that it never shows
// in the process list.
namespace orvento::core {

// A token file holds a token and maybe a line end; anything larger is not a token file.
inline constexpr std::size_t kMaxTokenFileSize = 4096;  // bytes

// Why text cannot be a token, or empty when it can.
std::string tokenProblem(std::string_view token);

// Reads the token from the file at path: its text without surrounding blanks and line ends, which
// must be one line that is a token. False with error naming the file and what is wrong with it;
// token is then left as it was. A pipe or a terminal is read too (a pipe with no writer reads as
// empty, never waits).
bool readTokenFile(const std::string& path, std::string& token, std::string& error);

}  // namespace orvento::core

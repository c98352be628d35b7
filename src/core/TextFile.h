#pragma once

#include <cstddef>
#include <string>

namespace orvento::core {

// Reads the whole file at path into contents. False with error ("cannot read PATH: reason", or
// that it is larger than maxBytes) otherwise; contents is then left empty. Nothing larger than
// maxBytes ever comes into memory.
bool readWholeFile(const std::string& path, std::string& contents, std::string& error,
                   std::size_t maxBytes = std::size_t{64} << 20);

}  // namespace orvento::core

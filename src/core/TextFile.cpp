#include "core/TextFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace orvento::core {

bool readWholeFile(const std::string& path, std::string& contents, std::string& error,
                   std::size_t maxBytes) {
    contents.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    // Read in pieces and stop one byte past the limit: a larger file never comes into memory.
    std::string text;
    char piece[64 * 1024];
    while (in) {
        in.read(piece, sizeof piece);
        text.append(piece, static_cast<std::size_t>(in.gcount()));
        if (text.size() > maxBytes) {
            error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
            return false;
        }
    }
    if (in.bad()) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    contents = std::move(text);
    return true;
}

}  // namespace orvento::core

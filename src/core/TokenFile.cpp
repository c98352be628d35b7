/*
 * Reads and checks the client token held in a file. readTokenFile opens the path without blocking
 * and refuses folders. It reads at most a bounded amount through readBounded, trims the text, and
 * accepts it only when it is one line that tokenProblem finds acceptable. Each failure sets an
 * error naming the file, and token is assigned only on success.
 */
#include "core/TokenFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/Text.h"

namespace orvento::core {

namespace {

// Reads at most limit + 1 bytes of fd into contents; false with errno set on a read error.
bool readBounded(int fd, std::size_t limit, std::string& contents) {
    char buffer[1024];
    // The loop ends once contents exceeds limit, which is enough for the caller to report the file
    // as too large.
    while (contents.size() <= limit) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return true;  // a pipe with nothing in it
        if (n < 0) return false;
        if (n == 0) return true;
        contents.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

std::string tokenProblem(std::string_view token) {
    if (token.empty()) return "the token is empty";
    const bool visible = std::all_of(token.begin(), token.end(), [](char c) {
        // Only bytes 0x21..0x7E pass, so blanks, control bytes, DEL and every byte of a multi-byte
        // UTF-8 character are refused.
        return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7F;
    });
    if (!visible)
        return "a token is one word of visible ASCII characters: no blanks, no other characters";
    return {};
}

bool readTokenFile(const std::string& path, std::string& token, std::string& error) {
    const std::string name = "the token file '" + path + "'";
    // Non-blocking: a named pipe that nobody writes to must not hold the program.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = name + " cannot be read: " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // A folder is refused before any read is attempted.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        error = name + " is a folder: give the file that holds the token";
        return false;
    }
    std::string contents;
    const bool read = readBounded(fd, kMaxTokenFileSize, contents);
    // errno is saved before close, because close may overwrite it.
    const int readError = errno;
    ::close(fd);
    if (!read) {
        error = name + " cannot be read: " + std::strerror(readError);
        return false;
    }
    if (contents.size() > kMaxTokenFileSize) {
        error = name + " is too large to hold a token: put the token alone in it";
        return false;
    }
    // Trimming first lets one trailing line end, including "\r\n", pass. Any '\n' still inside
    // means a second line.
    const std::string_view text = trimmed(contents);
    if (text.empty()) {
        error = name + " is empty: put the token in it";
        return false;
    }
    if (text.find('\n') != std::string_view::npos) {
        error = name + " holds more than one line: put the token alone in it";
        return false;
    }
    if (const std::string problem = tokenProblem(text); !problem.empty()) {
        error = name + ": " + problem;
        return false;
    }
    // Token is assigned only here, so every failure path leaves it unchanged.
    token = std::string(text);
    return true;
}

}  // namespace orvento::core

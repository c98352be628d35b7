#include "cli/OptionChecks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace orvento::cli {

namespace {

// A token is a line; more than this is not a token file.
constexpr std::size_t kMaxTokenFileSize = 16 * 1024;

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

std::string deviceProblem(std::string_view device) {
    if (device.empty())
        return "--device needs the path of the unit's serial device, for example /dev/ttyUSB0";
    return {};
}

std::string serviceAddressProblem(std::string_view address) {
    const std::string example = " (for example 127.0.0.1:47813 or [::1]:47813)";
    const std::size_t colon = address.rfind(':');
    if (colon == std::string_view::npos)
        return "--service '" + std::string(address) + "' has no port: give HOST:PORT" + example;
    const std::string_view host = address.substr(0, colon);
    const std::string_view port = address.substr(colon + 1);
    const bool bracketed = host.size() >= 2 && host.front() == '[' && host.back() == ']';
    if (host.empty() || (!bracketed && host.find(':') != std::string_view::npos))
        return "--service '" + std::string(address) + "' is not HOST:PORT" + example;
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value < 1 ||
        value > 65535)
        return "--service '" + std::string(address) + "': the port must be a number from 1 to " +
               "65535" + example;
    return {};
}

std::string tokenProblem(std::string_view token) {
    if (token.empty()) return "the token is empty";
    const bool printable = std::all_of(token.begin(), token.end(), [](char c) {
        return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7F;
    });
    if (!printable)
        return "the token holds blanks or characters other than printable ASCII, which a token "
               "cannot have";
    return {};
}

bool readTokenFile(const std::string& path, std::string& token, std::string& error) {
    const std::string name = "the token file '" + path + "'";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        error = name + " cannot be read: " + std::strerror(err);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        error = name + " is a folder: give the file that holds the token";
        return false;
    }
    std::string contents;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            error = name + " cannot be read: " + std::strerror(err);
            return false;
        }
        if (n == 0) break;
        contents.append(buffer, static_cast<std::size_t>(n));
        if (contents.size() > kMaxTokenFileSize) {
            ::close(fd);
            error = name + " is too large to hold a token: put the token alone in it";
            return false;
        }
    }
    ::close(fd);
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
    token = std::string(text);
    return true;
}

}  // namespace orvento::cli

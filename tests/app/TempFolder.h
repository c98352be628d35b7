#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace orvento::test {

// A fresh folder under the temporary directory for one test; removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvento-test-XXXXXX");
        if (::mkdtemp(pattern.data()) != nullptr) m_path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    // Writes content (bytes as given) to name inside the folder; its path.
    std::filesystem::path write(std::string_view name, std::string_view content) const {
        const auto file = m_path / name;
        std::ofstream(file, std::ios::binary)
            .write(content.data(), static_cast<std::streamsize>(content.size()));
        return file;
    }

private:
    std::filesystem::path m_path;
};

// Points XDG_RUNTIME_DIR (where the user's port links live) at a folder for the life of this
// object, then puts back what was there.
class RuntimeDirOverride {
public:
    explicit RuntimeDirOverride(const std::filesystem::path& folder) {
        if (const char* previous = std::getenv("XDG_RUNTIME_DIR")) m_previous = previous;
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    ~RuntimeDirOverride() {
        if (m_previous)
            ::setenv("XDG_RUNTIME_DIR", m_previous->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    RuntimeDirOverride(const RuntimeDirOverride&) = delete;
    RuntimeDirOverride& operator=(const RuntimeDirOverride&) = delete;

private:
    std::optional<std::string> m_previous;
};

}  // namespace orvento::test

#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "settings/SettingsStore.h"

namespace orvento::settings {

enum class RegistryError {
    None,
    NotOpen,     // no key is open
    KeyMissing,  // the key to open does not exist
    ReadOnly,    // a write through a key opened for reading, or a store that cannot be written
    ValueMissing,
    WrongType,   // the value holds another type, or a binary value is not a well-formed array
    Unreadable,  // the store could not be read
    WriteFailed
};

// Where a window sits when it is neither minimised nor maximised, and how it is shown. The GUI
// reads it from a window and applies it to one; this side only stores it.
struct WindowPlacement {
    std::uint32_t flags = 0;    // placement flags
    std::uint32_t showCmd = 0;  // show command; 0 for a window saved while hidden
    std::int32_t left = 0;      // pixels
    std::int32_t top = 0;       // pixels
    std::int32_t right = 0;     // pixels
    std::int32_t bottom = 0;    // pixels

    bool operator==(const WindowPlacement&) const = default;
};

// The screen a placement is restored on.
struct ScreenLimits {
    std::int32_t width = 0;       // pixels
    std::int32_t height = 0;      // pixels
    std::int32_t iconWidth = 0;   // pixels
    std::int32_t iconHeight = 0;  // pixels
};

// One open key of a settings store, opened for reading or for writing, with the last failure kept
// for the caller. Reads leave the caller's variable untouched when they fail. Also keeps window
// placements and column widths under the coordinates key.
class CRegistry {
public:
    explicit CRegistry(SettingsStore& store) : m_store(store) {}

    // Fails when the key does not exist.
    bool openRead(std::string_view key);
    // Opens an existing key for reading and writing.
    bool openWrite(std::string_view key);
    // Opens the key for reading and writing, creating it when it does not exist.
    bool create(std::string_view key);
    void close();

    bool isOpen() const { return m_mode != Mode::Closed; }
    const std::string& key() const { return m_key; }
    RegistryError lastError() const { return m_lastError; }

    bool readDword(std::string_view name, std::uint32_t& value);
    bool writeDword(std::string_view name, std::uint32_t value);
    bool readBinary(std::string_view name, Bytes& value);
    bool writeBinary(std::string_view name, std::span<const std::uint8_t> value);
    bool readString(std::string_view name, std::string& value);
    bool writeString(std::string_view name, std::string_view value);
    bool removeValue(std::string_view name);

    // Writes the six values of the window's placement, the show command as 0 when the window is
    // not visible; true when all six were written.
    bool savePlacement(std::string_view window, const WindowPlacement& placement, bool visible);
    // Replaces each part of placement whose value is stored, then moves the window back so that
    // its top-left corner lies at least an icon's size inside the screen's right and bottom
    // edges. Leaves placement alone when nothing is stored; true when all six values were read.
    bool restorePlacement(std::string_view window, WindowPlacement& placement,
                          const ScreenLimits& screen);

    // Column widths of a list, in pixels, as a serialised width list.
    bool saveColumns(std::string_view window, std::span<const std::int32_t> widths);
    bool restoreColumns(std::string_view window, std::vector<std::int32_t>& widths);

protected:
    SettingsStore& store() const { return m_store; }

private:
    enum class Mode { Closed, Read, Write };

    bool open(std::string_view key, Mode mode);
    bool readable();
    bool writable();
    template <typename T>
    bool take(ReadResult<T> result, T& value);
    bool wrote(bool ok);

    SettingsStore& m_store;
    std::string m_key;
    Mode m_mode = Mode::Closed;
    RegistryError m_lastError = RegistryError::None;
};

}  // namespace orvento::settings

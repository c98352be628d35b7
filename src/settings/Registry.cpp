/*
 * CRegistry is a cursor over a SettingsStore. open, openRead, openWrite and create remember one
 * key and a mode, and the typed read and write methods act on values of that key, each setting
 * m_lastError from the store's answer. Window placements and list column widths are kept under the
 * coordinates key, in values named by the window name followed by a suffix. These helpers use a
 * separate CRegistry, so the key this object has open stays as it is. Restored placements are
 * shifted back toward the screen.
 */
#include "settings/Registry.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "settings/SerialArray.h"
#include "settings/SettingsKeys.h"

namespace orvento::settings {

namespace {

// The suffix is appended directly, with no separator between it and the window name.
std::string valueName(std::string_view window, std::string_view suffix) {
    std::string name(window);
    name += suffix;
    return name;
}

// Clamps the result to the int32 range, so an edge shifted in 64 bits cannot wrap when it is
// narrowed.
std::int32_t saturate(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Moves [low, high] back so that low is at most limit, keeping its size.
void pullBack(std::int32_t& low, std::int32_t& high, std::int64_t limit) {
    // For example, with a limit of 1888 (screen width 1920 less an icon width of 32), left 2000
    // and right 2400 become 1888 and 2288: both edges move back by the same shift of 112.
    if (low <= limit) return;
    const std::int64_t shift = std::int64_t{low} - limit;
    low = saturate(std::int64_t{low} - shift);
    high = saturate(std::int64_t{high} - shift);
}

}  // namespace

bool CRegistry::open(std::string_view key, Mode mode) {
    // Closing first means a failed open leaves nothing open, rather than the previous key.
    close();
    if (!m_store.readable()) {
        m_lastError = RegistryError::Unreadable;
        return false;
    }
    if (!m_store.keyExists(key)) {
        m_lastError = RegistryError::KeyMissing;
        return false;
    }
    m_key = key;
    m_mode = mode;
    m_lastError = RegistryError::None;
    return true;
}

bool CRegistry::openRead(std::string_view key) {
    return open(key, Mode::Read);
}

bool CRegistry::openWrite(std::string_view key) {
    return open(key, Mode::Write);
}

bool CRegistry::create(std::string_view key) {
    close();
    if (!m_store.readable()) {
        m_lastError = RegistryError::Unreadable;
        return false;
    }
    // A store that refuses to create the key is reported as ReadOnly.
    if (!m_store.createKey(key)) {
        m_lastError = RegistryError::ReadOnly;
        return false;
    }
    // open checks the key again, then sets the mode to Write and clears the error.
    return open(key, Mode::Write);
}

void CRegistry::close() {
    m_key.clear();
    m_mode = Mode::Closed;
}

// Checks this cursor, not the store: any open mode allows reading, and a closed cursor records
// NotOpen.
bool CRegistry::readable() {
    if (m_mode != Mode::Closed) return true;
    m_lastError = RegistryError::NotOpen;
    return false;
}

bool CRegistry::writable() {
    if (!readable()) return false;
    if (m_mode == Mode::Write) return true;
    m_lastError = RegistryError::ReadOnly;
    return false;
}

template <typename T>
bool CRegistry::take(ReadResult<T> result, T& value) {
    // Each ReadStatus maps to one RegistryError, and value is changed only on Ok.
    switch (result.status) {
        case ReadStatus::Ok:
            value = std::move(result.value);
            m_lastError = RegistryError::None;
            return true;
        case ReadStatus::Missing:
            m_lastError = RegistryError::ValueMissing;
            return false;
        case ReadStatus::WrongType:
            m_lastError = RegistryError::WrongType;
            return false;
        case ReadStatus::Unreadable:
            m_lastError = RegistryError::Unreadable;
            return false;
    }
    // Reached only for a status outside the enumeration.
    return false;
}

bool CRegistry::wrote(bool ok) {
    m_lastError = ok ? RegistryError::None : RegistryError::WriteFailed;
    return ok;
}

bool CRegistry::readDword(std::string_view name, std::uint32_t& value) {
    return readable() && take(m_store.readDword(m_key, name), value);
}

bool CRegistry::writeDword(std::string_view name, std::uint32_t value) {
    return writable() && wrote(m_store.writeDword(m_key, name, value));
}

bool CRegistry::readBinary(std::string_view name, Bytes& value) {
    return readable() && take(m_store.readBinary(m_key, name), value);
}

bool CRegistry::writeBinary(std::string_view name, std::span<const std::uint8_t> value) {
    return writable() && wrote(m_store.writeBinary(m_key, name, value));
}

bool CRegistry::readString(std::string_view name, std::string& value) {
    return readable() && take(m_store.readString(m_key, name), value);
}

bool CRegistry::writeString(std::string_view name, std::string_view value) {
    return writable() && wrote(m_store.writeString(m_key, name, value));
}

bool CRegistry::removeValue(std::string_view name) {
    return writable() && wrote(m_store.removeValue(m_key, name));
}

bool CRegistry::savePlacement(std::string_view window, const WindowPlacement& placement,
                              bool visible) {
    // A separate cursor keeps this object's open key and mode unchanged; only this object's
    // lastError copies the helper's error.
    CRegistry coordinates(m_store);
    if (!coordinates.create(kCoordinatesKey)) {
        m_lastError = coordinates.lastError();
        return false;
    }
    // A hidden window is stored with a show command of 0. Signed coordinates are stored as their
    // 32-bit two's-complement pattern, which restorePlacement casts back, so -8 comes back as -8.
    const std::array<std::pair<std::string_view, std::uint32_t>, 6> values{{
        {kFlagsSuffix, placement.flags},
        {kShowCmdSuffix, visible ? placement.showCmd : 0u},
        {kLeftSuffix, static_cast<std::uint32_t>(placement.left)},
        {kTopSuffix, static_cast<std::uint32_t>(placement.top)},
        {kRightSuffix, static_cast<std::uint32_t>(placement.right)},
        {kBottomSuffix, static_cast<std::uint32_t>(placement.bottom)},
    }};
    bool all = true;
    // A failed write does not stop the others, and lastError keeps the last failure.
    for (const auto& [suffix, value] : values) {
        if (!coordinates.writeDword(valueName(window, suffix), value)) {
            all = false;
            m_lastError = coordinates.lastError();
        }
    }
    if (all) m_lastError = RegistryError::None;
    return all;
}

bool CRegistry::restorePlacement(std::string_view window, WindowPlacement& placement,
                                 const ScreenLimits& screen) {
    CRegistry coordinates(m_store);
    if (!coordinates.openRead(kCoordinatesKey)) {
        m_lastError = coordinates.lastError();
        return false;
    }
    // Each local starts from the caller's placement, so a value missing from the store leaves that
    // field as it was.
    std::uint32_t flags = placement.flags;
    std::uint32_t showCmd = placement.showCmd;
    auto left = static_cast<std::uint32_t>(placement.left);
    auto top = static_cast<std::uint32_t>(placement.top);
    auto right = static_cast<std::uint32_t>(placement.right);
    auto bottom = static_cast<std::uint32_t>(placement.bottom);
    const std::array<std::pair<std::string_view, std::uint32_t*>, 6> values{{
        {kFlagsSuffix, &flags},
        {kShowCmdSuffix, &showCmd},
        {kLeftSuffix, &left},
        {kTopSuffix, &top},
        {kRightSuffix, &right},
        {kBottomSuffix, &bottom},
    }};
    bool all = true;
    for (const auto& [suffix, value] : values) {
        if (!coordinates.readDword(valueName(window, suffix), *value)) {
            all = false;
            m_lastError = coordinates.lastError();
        }
    }
    placement = {flags,
                 showCmd,
                 static_cast<std::int32_t>(left),
                 static_cast<std::int32_t>(top),
                 static_cast<std::int32_t>(right),
                 static_cast<std::int32_t>(bottom)};
    // The whole window moves: pulling back only the left or top edge would stretch it.
    pullBack(placement.left, placement.right, std::int64_t{screen.width} - screen.iconWidth);
    // pullBack moves a window only when its low edge is past the limit; a window above or to the
    // left of the screen is left where it is.
    pullBack(placement.top, placement.bottom, std::int64_t{screen.height} - screen.iconHeight);
    // The placement is written and pulled back even when some values failed to read; only the
    // result shows the failure.
    if (all) m_lastError = RegistryError::None;
    return all;
}

bool CRegistry::saveColumns(std::string_view window, std::span<const std::int32_t> widths) {
    // The widths are encoded before the store is touched, so a failed encoding writes nothing.
    const auto value = encodeInt32Array(widths);
    if (!value) {
        m_lastError = RegistryError::WriteFailed;
        return false;
    }
    CRegistry coordinates(m_store);
    const bool ok = coordinates.create(kCoordinatesKey) &&
                    coordinates.writeBinary(valueName(window, kColumnsSuffix), *value);
    // The helper's error is copied whether or not the write succeeded, so a success leaves None.
    m_lastError = coordinates.lastError();
    return ok;
}

bool CRegistry::restoreColumns(std::string_view window, std::vector<std::int32_t>& widths) {
    CRegistry coordinates(m_store);
    Bytes value;
    if (!coordinates.openRead(kCoordinatesKey) ||
        !coordinates.readBinary(valueName(window, kColumnsSuffix), value)) {
        m_lastError = coordinates.lastError();
        return false;
    }
    auto decoded = decodeInt32Array(value);
    // A value that exists but does not decode as an int32 array is reported as WrongType, and
    // widths is left unchanged.
    if (!decoded) {
        m_lastError = RegistryError::WrongType;
        return false;
    }
    widths = std::move(*decoded);
    m_lastError = RegistryError::None;
    return true;
}

}  // namespace orvento::settings

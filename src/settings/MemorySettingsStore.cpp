/*
 * Keeps each key as its full backslash-separated path in a map of maps, and each value as a
 * variant of DWORD, bytes or string. All reads go through one template, which tells a missing key
 * or value apart from a value of another type. All writes go through one helper that first creates
 * the key path. The transparent comparators let string_view lookups find entries without building
 * a string. Key creation, writes and removals here all report success.
 */
#include "settings/MemorySettingsStore.h"

#include <utility>

namespace orvento::settings {

bool MemorySettingsStore::keyExists(std::string_view key) const {
    return m_keys.find(key) != m_keys.end();
}

bool MemorySettingsStore::createKey(std::string_view key) {
    // The keys above it come into being with it, as in a registry.
    for (std::size_t end = key.find('\\'); end != std::string_view::npos;
         end = key.find('\\', end + 1))
        m_keys.try_emplace(std::string(key.substr(0, end)));
    // For "A\B\C" the loop adds "A" and "A\B", and this line adds the full path. try_emplace
    // leaves the values of an existing key untouched.
    m_keys.try_emplace(std::string(key));
    return true;
}

template <typename T>
ReadResult<T> MemorySettingsStore::read(std::string_view key, std::string_view name) const {
    const auto k = m_keys.find(key);
    if (k == m_keys.end()) return {ReadStatus::Missing, {}};
    const auto v = k->second.find(name);
    if (v == k->second.end()) return {ReadStatus::Missing, {}};
    // get_if yields null when the variant holds another type, for example a string read as a
    // DWORD. That case reports WrongType rather than Missing.
    if (const T* value = std::get_if<T>(&v->second)) return {ReadStatus::Ok, *value};
    return {ReadStatus::WrongType, {}};
}

ReadResult<std::uint32_t> MemorySettingsStore::readDword(std::string_view key,
                                                         std::string_view name) const {
    return read<std::uint32_t>(key, name);
}

ReadResult<Bytes> MemorySettingsStore::readBinary(std::string_view key,
                                                  std::string_view name) const {
    return read<Bytes>(key, name);
}

ReadResult<std::string> MemorySettingsStore::readString(std::string_view key,
                                                        std::string_view name) const {
    return read<std::string>(key, name);
}

bool MemorySettingsStore::write(std::string_view key, std::string_view name, Value value) {
    createKey(key);
    // createKey has just made the key exist, so find cannot return end here.
    auto& values = m_keys.find(key)->second;
    // Replaces any earlier value of that name, whatever its type.
    values.insert_or_assign(std::string(name), std::move(value));
    return true;
}

bool MemorySettingsStore::writeDword(std::string_view key, std::string_view name,
                                     std::uint32_t value) {
    return write(key, name, value);
}

bool MemorySettingsStore::writeBinary(std::string_view key, std::string_view name,
                                      std::span<const std::uint8_t> value) {
    return write(key, name, Bytes(value.begin(), value.end()));
}

bool MemorySettingsStore::writeString(std::string_view key, std::string_view name,
                                      std::string_view value) {
    return write(key, name, std::string(value));
}

bool MemorySettingsStore::removeValue(std::string_view key, std::string_view name) {
    const auto k = m_keys.find(key);
    // Removing from a missing key, or removing a missing name, still succeeds, so repeating a
    // removal gives the same result.
    if (k == m_keys.end()) return true;
    const auto v = k->second.find(name);
    if (v != k->second.end()) k->second.erase(v);
    return true;
}

}  // namespace orvento::settings

#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>

#include "settings/SettingsStore.h"

namespace orvento::settings {

// A settings store held in memory, with typed values as a registry keeps them: for tests and for
// runs that must not touch the user's settings. Writing a value creates its key and the keys
// above it.
class MemorySettingsStore : public SettingsStore {
public:
    using Value = std::variant<std::uint32_t, Bytes, std::string>;

    bool readable() const override { return true; }
    bool keyExists(std::string_view key) const override;
    bool createKey(std::string_view key) override;

    ReadResult<std::uint32_t> readDword(std::string_view key, std::string_view name) const override;
    ReadResult<Bytes> readBinary(std::string_view key, std::string_view name) const override;
    ReadResult<std::string> readString(std::string_view key, std::string_view name) const override;

    bool writeDword(std::string_view key, std::string_view name, std::uint32_t value) override;
    bool writeBinary(std::string_view key, std::string_view name,
                     std::span<const std::uint8_t> value) override;
    bool writeString(std::string_view key, std::string_view name, std::string_view value) override;
    bool removeValue(std::string_view key, std::string_view name) override;

    // Every value, for comparing whole stores in tests.
    const std::map<std::string, std::map<std::string, Value, std::less<>>, std::less<>>& keys()
        const {
        return m_keys;
    }

private:
    template <typename T>
    ReadResult<T> read(std::string_view key, std::string_view name) const;
    bool write(std::string_view key, std::string_view name, Value value);

    std::map<std::string, std::map<std::string, Value, std::less<>>, std::less<>> m_keys;
};

}  // namespace orvento::settings

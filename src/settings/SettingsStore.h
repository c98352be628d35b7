#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Where the program keeps what it remembers between runs: a tree of keys, each holding named
// values of three types, as the platform's settings store offers them. Key paths are written with
// backslashes ("Software\Orvento\Settings") from the top of one store (the user's own settings, or
// the machine-wide ones).
namespace orvento::settings {

using Bytes = std::vector<std::uint8_t>;

enum class ReadStatus {
    Ok,
    Missing,    // no such key or value
    WrongType,  // the value exists but does not hold the type asked for
    Unreadable  // the store exists but could not be read (a file that does not parse, no access)
};

template <typename T>
struct ReadResult {
    ReadStatus status = ReadStatus::Missing;
    T value{};

    bool ok() const { return status == ReadStatus::Ok; }
};

class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // False when the store's contents could not be read; then every read reports Unreadable and
    // every write fails, so that a damaged store is never overwritten.
    virtual bool readable() const = 0;

    virtual bool keyExists(std::string_view key) const = 0;
    // Makes the key exist (true when it already does); false when the store cannot be written.
    virtual bool createKey(std::string_view key) = 0;

    virtual ReadResult<std::uint32_t> readDword(std::string_view key,
                                                std::string_view name) const = 0;
    virtual ReadResult<Bytes> readBinary(std::string_view key, std::string_view name) const = 0;
    virtual ReadResult<std::string> readString(std::string_view key,
                                               std::string_view name) const = 0;

    // Each write is kept when it returns true.
    virtual bool writeDword(std::string_view key, std::string_view name, std::uint32_t value) = 0;
    virtual bool writeBinary(std::string_view key, std::string_view name,
                             std::span<const std::uint8_t> value) = 0;
    virtual bool writeString(std::string_view key, std::string_view name,
                             std::string_view value) = 0;
    // True also when there was no such value.
    virtual bool removeValue(std::string_view key, std::string_view name) = 0;
};

}  // namespace orvento::settings

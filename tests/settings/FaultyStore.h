#pragma once

#include "settings/MemorySettingsStore.h"

namespace orvento::settings::test {

// A store in memory that can be made unreadable, as a settings file that does not parse, made
// to refuse writes, as a file on a read-only disk, or made to lose its keys once a binary value
// has been read, as a file removed between reading a value and writing it back.
class FaultyStore : public MemorySettingsStore {
public:
    bool unreadable = false;
    bool refuseWrites = false;
    bool keysGoneAfterBinaryRead = false;

    bool readable() const override { return !unreadable; }
    bool keyExists(std::string_view key) const override {
        return !unreadable && !(keysGoneAfterBinaryRead && m_binaryRead) &&
               MemorySettingsStore::keyExists(key);
    }
    bool createKey(std::string_view key) override {
        return writable() && MemorySettingsStore::createKey(key);
    }
    ReadResult<std::uint32_t> readDword(std::string_view key,
                                        std::string_view name) const override {
        if (unreadable) return {ReadStatus::Unreadable, {}};
        return MemorySettingsStore::readDword(key, name);
    }
    ReadResult<Bytes> readBinary(std::string_view key, std::string_view name) const override {
        if (unreadable) return {ReadStatus::Unreadable, {}};
        m_binaryRead = true;
        return MemorySettingsStore::readBinary(key, name);
    }
    ReadResult<std::string> readString(std::string_view key, std::string_view name) const override {
        if (unreadable) return {ReadStatus::Unreadable, {}};
        return MemorySettingsStore::readString(key, name);
    }
    bool writeDword(std::string_view key, std::string_view name, std::uint32_t value) override {
        return writable() && MemorySettingsStore::writeDword(key, name, value);
    }
    bool writeBinary(std::string_view key, std::string_view name,
                     std::span<const std::uint8_t> value) override {
        return writable() && MemorySettingsStore::writeBinary(key, name, value);
    }
    bool writeString(std::string_view key, std::string_view name, std::string_view value) override {
        return writable() && MemorySettingsStore::writeString(key, name, value);
    }
    bool removeValue(std::string_view key, std::string_view name) override {
        return writable() && MemorySettingsStore::removeValue(key, name);
    }

private:
    bool writable() const { return !unreadable && !refuseWrites; }

    mutable bool m_binaryRead = false;
};

}  // namespace orvento::settings::test

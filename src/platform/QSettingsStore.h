#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "settings/SettingsStore.h"

class QSettings;

namespace orvento::platform {

// A settings store in an INI file, read and written through QSettings. The top of the file is
// the key rootKey (compared without regard to case, as registry keys are): with the root
// "Software\Orvento", the key "Software\Orvento\Settings\Coordinates" is the file's group
// "Settings/Coordinates". Value names keep their spelling, blanks included.
//
// Binary values are kept as byte arrays, 32-bit values as decimal numbers, strings as text; a
// list (a value with unquoted commas) is none of these. The file is read when the store is made
// and after each write. A file that does not parse, or cannot be read, makes the store
// unreadable: every read reports it and every write fails, so a damaged file stays as it is.
// So does a file with more in it than the store writes (see IniFileCheck.h): serialised variants
// and other "@" forms, empty section or value names, NUL bytes, text that is not UTF-8. Such a
// file is never handed to QSettings, which would trust the sizes in a serialised variant.
// Each write goes to the file at once, through a new file renamed over the old one, and only
// while the file as it is then still parses. A file the store creates is readable by its owner
// only, since it may hold the token of the Halde service.
//
// Used from one thread at a time.
class QSettingsStore final : public settings::SettingsStore {
public:
    enum class Access { ReadOnly, ReadWrite };

    QSettingsStore(std::string path, std::string rootKey, Access access);
    ~QSettingsStore() override;
    QSettingsStore(const QSettingsStore&) = delete;
    QSettingsStore& operator=(const QSettingsStore&) = delete;

    // The user's settings: QSettings' user scope for the organisation "Orvento", on Linux
    // "Orvento.conf" in $XDG_CONFIG_HOME (else ~/.config). Root key "Software\Orvento".
    static std::string userSettingsPath();
    static std::unique_ptr<QSettingsStore> userSettings();
    // The machine-wide switch: QSettings' system scope for organisation "Ardane", application
    // "Corvane", on Linux /etc/xdg/Ardane/Corvane.conf. Root key "SOFTWARE\Ardane\Corvane";
    // never written by this program.
    static std::string machineSettingsPath();
    static std::unique_ptr<QSettingsStore> machineSettings();

    const std::string& path() const { return m_path; }

    // The file's values as last read; defined beside QSettings.
    struct Snapshot;

    bool readable() const override;
    // Why the file cannot be read, for the user ("line 3: a NUL byte"); empty while it can.
    const std::string& problem() const;
    bool keyExists(std::string_view key) const override;
    bool createKey(std::string_view key) override;

    settings::ReadResult<std::uint32_t> readDword(std::string_view key,
                                                  std::string_view name) const override;
    settings::ReadResult<settings::Bytes> readBinary(std::string_view key,
                                                     std::string_view name) const override;
    settings::ReadResult<std::string> readString(std::string_view key,
                                                 std::string_view name) const override;

    bool writeDword(std::string_view key, std::string_view name, std::uint32_t value) override;
    bool writeBinary(std::string_view key, std::string_view name,
                     std::span<const std::uint8_t> value) override;
    bool writeString(std::string_view key, std::string_view name, std::string_view value) override;
    bool removeValue(std::string_view key, std::string_view name) override;

private:
    // The QSettings group of a key under the root ("" for the root itself); empty for a key
    // outside the root.
    std::optional<std::string> group(std::string_view key) const;
    // The QSettings key of a value; empty for a key outside the root or a name that QSettings
    // would take for a path.
    std::optional<std::string> valueKey(std::string_view key, std::string_view name) const;
    bool canWrite() const;
    // Applies change to the file as it is now and writes it; true when it was written.
    bool commit(const std::function<void(QSettings&)>& change);
    bool createPrivateFile() const;
    void reload();

    std::string m_path;
    std::string m_rootKey;
    Access m_access;
    std::unique_ptr<const Snapshot> m_snapshot;  // the file as last read
    std::set<std::string> m_createdGroups;       // keys created and still without values
};

}  // namespace orvento::platform

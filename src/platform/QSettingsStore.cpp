/*
 * Maps registry-style key paths onto QSettings groups in one INI file and serves every read from
 * an in-memory snapshot of that file. readFile builds the snapshot. It checks the raw bytes with
 * checkIniFile, has QSettings parse a temporary copy, and keeps the values only when that parse
 * reports no error. Writes go through commit, which rereads the file and gives up if it no longer
 * passes. Otherwise commit creates the file owner-only if it is absent, applies the change with a
 * QSettings writer and rereads, so the snapshot follows each write. createKey records groups only
 * in memory, and keyExists consults them before the snapshot.
 */
#include "platform/QSettingsStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <limits>
#include <utility>

#include "core/Text.h"
#include "platform/IniFileCheck.h"

namespace orvento::platform {

using settings::Bytes;
using settings::ReadResult;
using settings::ReadStatus;

namespace {

// Root keys of the user and machine stores; group() matches a key against them without regard to
// case.
constexpr std::string_view kUserRootKey = "Software\\Orvento";
constexpr std::string_view kMachineRootKey = "SOFTWARE\\Ardane\\Corvane";

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// From a string, only plain digits in the 32-bit range count: "42" gives 42, while "", " 42",
// "+42", "4x" and "4294967296" (out of range for from_chars) give no number. From integer types,
// negatives and values above 4294967295 give none.
std::optional<std::uint32_t> toDword(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::QString: {
            // Plain decimal digits: the file keeps no type, so anything else is not a number.
            const std::string text = value.toString().toStdString();
            std::uint32_t number = 0;
            const auto [end, error] =
                std::from_chars(text.data(), text.data() + text.size(), number);
            if (text.empty() || error != std::errc() || end != text.data() + text.size())
                return std::nullopt;
            return number;
        }
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong: {
            bool ok = false;
            const qlonglong number = value.toLongLong(&ok);
            if (!ok || number < 0 || number > std::numeric_limits<std::uint32_t>::max())
                return std::nullopt;
            return static_cast<std::uint32_t>(number);
        }
        default:
            return std::nullopt;
    }
}

// Only a value that QSettings parsed as a byte array counts; text is a wrong type here.
std::optional<Bytes> toBytes(const QVariant& value) {
    if (value.typeId() != QMetaType::QByteArray) return std::nullopt;
    const QByteArray bytes = value.toByteArray();
    return Bytes(bytes.begin(), bytes.end());
}

// Anything not held as a single QString, a list or byte array included, is a wrong type.
std::optional<std::string> toText(const QVariant& value) {
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString().toStdString();
}

}  // namespace

// readable is true for a parsed file and also for a missing one, which reads as empty; exists
// tells the two apart for keyExists.
struct QSettingsStore::Snapshot {
    bool readable = false;
    bool exists = false;
    std::string problem;              // why the file cannot be read
    QHash<QString, QVariant> values;  // by QSettings key
};

namespace {

// Reads the file through QSettings, once its contents have passed the strict check: QSettings
// itself would take serialised variants from the file and trust the sizes in them. QSettings
// keeps the files it has read in a cache of its own for the whole process and, when a file's
// size and time have not changed, hands out the cached contents without the parse error they
// came with; a copy under a new name is always parsed afresh. The copy is private, as the file
// is, and removed at once.
std::unique_ptr<QSettingsStore::Snapshot> readFile(const std::string& path) {
    auto snapshot = std::make_unique<QSettingsStore::Snapshot>();
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) {
        // A missing file is a readable, empty store. Any other failure of status leaves the file
        // type unknown and the store unreadable, with the reason taken from error.
        snapshot->readable = status.type() == std::filesystem::file_type::not_found;
        if (!snapshot->readable) snapshot->problem = "it cannot be reached: " + error.message();
        return snapshot;
    }
    snapshot->exists = true;
    // A directory or device at the path makes the store unreadable while exists stays true.
    if (!std::filesystem::is_regular_file(status)) {
        snapshot->problem = "it is not a regular file";
        return snapshot;
    }
    QFile in(toQString(path));
    if (!in.open(QIODevice::ReadOnly)) {
        snapshot->problem = "it cannot be opened: " + in.errorString().toStdString();
        return snapshot;
    }
    const QByteArray contents = in.readAll();
    // A read error after opening also makes the store unreadable, so a short read is never checked
    // and parsed as the whole file.
    if (in.error() != QFileDevice::NoError) {
        snapshot->problem = "it cannot be read: " + in.errorString().toStdString();
        return snapshot;
    }
    // The strict check runs on the original bytes before any QSettings object is made for them.
    const IniCheck check = checkIniFile(
        std::string_view(contents.constData(), static_cast<std::size_t>(contents.size())));
    if (!check.ok()) {
        snapshot->problem = describeIniFault(check);
        return snapshot;
    }

    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    // When no usable temporary folder can be found, /tmp is used instead.
    if (error) folder = "/tmp";
    std::string copy = (folder / "orvento-settings-XXXXXX").string();
    // mkstemp rewrites the XXXXXX of copy in place with a unique suffix and creates that file, so
    // from here on copy names the new file.
    const int fd = ::mkstemp(copy.data());
    if (fd < 0) {
        snapshot->problem = "no temporary copy of it could be made to parse";
        return snapshot;
    }
    bool copied = true;
    const auto size = static_cast<std::size_t>(contents.size());
    // write may take less than asked: with 10 bytes and a first write of 4, the next call starts
    // at offset 4 with 6 left. EINTR is retried; a zero return or any other error stops the loop
    // and marks the copy failed.
    for (std::size_t done = 0; copied && done < size;) {
        const ssize_t n = ::write(fd, contents.constData() + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        copied = n > 0;
        if (copied) done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (copied) {
        QSettings parsed(toQString(copy), QSettings::IniFormat);
        // Sections are parsed when first used: ask for every value before asking for errors.
        const QStringList keys = parsed.allKeys();
        for (const QString& key : keys)
            snapshot->values.insert(key, parsed.value(key));
        // status is read only after every value has been fetched, since errors in a section
        // surface when that section is parsed.
        snapshot->readable = parsed.status() == QSettings::NoError;
        if (!snapshot->readable) snapshot->problem = "it is not a well-formed INI file";
    } else {
        snapshot->problem = "no temporary copy of it could be made to parse";
    }
    ::unlink(copy.c_str());
    // A parse error discards whatever was read, so no read sees part of a damaged file.
    if (!snapshot->readable) snapshot->values.clear();
    return snapshot;
}

// Looks a value up in the file as last read.
template <typename T, typename Convert>
ReadResult<T> lookUp(const QSettingsStore::Snapshot& snapshot,
                     const std::optional<std::string>& key, Convert convert) {
    // Order matters here. An unreadable file takes precedence over a bad key, and a key that
    // valueKey rejected reads as missing rather than as a wrong type.
    if (!snapshot.readable) return {ReadStatus::Unreadable, {}};
    if (!key) return {ReadStatus::Missing, {}};
    const auto found = snapshot.values.constFind(toQString(*key));
    if (found == snapshot.values.cend()) return {ReadStatus::Missing, {}};
    std::optional<T> value = convert(*found);
    if (!value) return {ReadStatus::WrongType, {}};
    return {ReadStatus::Ok, std::move(*value)};
}

}  // namespace

// Calling reload here means m_snapshot is never null; readable(), problem() and the reads
// dereference it without a check.
QSettingsStore::QSettingsStore(std::string path, std::string rootKey, Access access)
    : m_path(std::move(path)), m_rootKey(std::move(rootKey)), m_access(access) {
    reload();
}

QSettingsStore::~QSettingsStore() = default;

// QSettings is used only to work out the scope's file name; the store then opens that path as
// IniFormat.
std::string QSettingsStore::userSettingsPath() {
    const QSettings scope(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvento"));
    return scope.fileName().toStdString();
}

std::unique_ptr<QSettingsStore> QSettingsStore::userSettings() {
    return std::make_unique<QSettingsStore>(userSettingsPath(), std::string(kUserRootKey),
                                            Access::ReadWrite);
}

std::string QSettingsStore::machineSettingsPath() {
    const QSettings scope(QSettings::NativeFormat, QSettings::SystemScope, QStringLiteral("Ardane"),
                          QStringLiteral("Corvane"));
    return scope.fileName().toStdString();
}

std::unique_ptr<QSettingsStore> QSettingsStore::machineSettings() {
    // ReadOnly makes canWrite false, so every write and removal on this store fails.
    return std::make_unique<QSettingsStore>(machineSettingsPath(), std::string(kMachineRootKey),
                                            Access::ReadOnly);
}

void QSettingsStore::reload() {
    // Replaces the snapshot as a whole; a failed read leaves an unreadable, empty one, never the
    // previous values.
    m_snapshot = readFile(m_path);
}

bool QSettingsStore::readable() const {
    return m_snapshot->readable;
}

const std::string& QSettingsStore::problem() const {
    return m_snapshot->problem;
}

// With a root of "Root\App", "root\app\Settings\Coordinates" gives "Settings/Coordinates" and
// "Root\App" gives "". "Root\AppX", "Root\App\a\\b", "Root\App\a\" and "Root\App\a/b" give none,
// since an empty part or a slash would change the group path QSettings sees.
std::optional<std::string> QSettingsStore::group(std::string_view key) const {
    if (key.size() < m_rootKey.size() ||
        !core::equalsIgnoringCase(key.substr(0, m_rootKey.size()), m_rootKey))
        return std::nullopt;
    std::string_view rest = key.substr(m_rootKey.size());
    if (rest.empty()) return std::string();
    if (rest.front() != '\\') return std::nullopt;
    rest.remove_prefix(1);
    std::string result;
    while (true) {
        const std::size_t end = rest.find('\\');
        const std::string_view part = rest.substr(0, end);
        if (part.empty() || part.find('/') != std::string_view::npos) return std::nullopt;
        if (!result.empty()) result += '/';
        result += part;
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return result;
}

// For ("Root\App\Settings", "Last Size") the key is "Settings/Last Size"; under the root itself it
// is just "Last Size". A slash or backslash would split the name into groups, so such names get no
// key, and neither does an empty one.
std::optional<std::string> QSettingsStore::valueKey(std::string_view key,
                                                    std::string_view name) const {
    if (name.empty() || name.find_first_of("/\\") != std::string_view::npos) return std::nullopt;
    std::optional<std::string> path = group(key);
    if (!path) return std::nullopt;
    if (!path->empty()) *path += '/';
    *path += name;
    return path;
}

bool QSettingsStore::keyExists(std::string_view key) const {
    if (!readable()) return false;
    const std::optional<std::string> path = group(key);
    if (!path) return false;
    if (m_createdGroups.contains(*path)) return true;
    // The root exists exactly when the file does, even with no values in it.
    if (path->empty()) return m_snapshot->exists;
    // Any value under the group or a subgroup makes it exist: "Settings/Coordinates/X" makes both
    // "Settings" and "Settings/Coordinates" exist. The trailing slash keeps "Set" from matching
    // "Settings/...".
    const QString prefix = toQString(*path + '/');
    for (auto k = m_snapshot->values.keyBegin(); k != m_snapshot->values.keyEnd(); ++k)
        if (k->startsWith(prefix)) return true;
    return false;
}

// The file is not touched. "a/b/c" records "a", "a/b" and "a/b/c", so keyExists also finds each
// ancestor.
bool QSettingsStore::createKey(std::string_view key) {
    if (!canWrite()) return false;
    const std::optional<std::string> path = group(key);
    if (!path) return false;
    for (std::size_t end = path->find('/'); end != std::string::npos;
         end = path->find('/', end + 1))
        m_createdGroups.insert(path->substr(0, end));
    m_createdGroups.insert(*path);
    return true;
}

// The three reads differ only in the conversion applied to the snapshot's value.
ReadResult<std::uint32_t> QSettingsStore::readDword(std::string_view key,
                                                    std::string_view name) const {
    return lookUp<std::uint32_t>(*m_snapshot, valueKey(key, name), toDword);
}

ReadResult<Bytes> QSettingsStore::readBinary(std::string_view key, std::string_view name) const {
    return lookUp<Bytes>(*m_snapshot, valueKey(key, name), toBytes);
}

ReadResult<std::string> QSettingsStore::readString(std::string_view key,
                                                   std::string_view name) const {
    return lookUp<std::string>(*m_snapshot, valueKey(key, name), toText);
}

bool QSettingsStore::canWrite() const {
    // An unreadable file blocks writes too, so a file that fails the check is never overwritten.
    return m_access == Access::ReadWrite && readable();
}

// An existing file keeps its permissions. O_EXCL makes creation fail if the file appeared in
// between, and EEXIST then counts as success. The umask can narrow the mode 0600 further.
bool QSettingsStore::createPrivateFile() const {
    std::error_code error;
    const std::filesystem::path file(m_path);
    if (std::filesystem::exists(file, error)) return true;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), error);
        if (error) return false;
    }
    const int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno == EEXIST;
    ::close(fd);
    return true;
}

bool QSettingsStore::commit(const std::function<void(QSettings&)>& change) {
    if (!canWrite()) return false;
    // The file may have changed since it was last read, and a file that no longer parses must
    // not be replaced by the part of it that QSettings understood.
    reload();
    // reload can make the store unreadable at this point; the write is then refused and the new
    // problem stays reported.
    if (!readable() || !createPrivateFile()) return false;
    bool written = false;
    {
        QSettings writer(toQString(m_path), QSettings::IniFormat);
        // If the writer reports an error on opening, change is never applied.
        if (writer.status() == QSettings::NoError) {
            change(writer);
            writer.sync();
            written = writer.status() == QSettings::NoError;
        }
    }
    // Rereading after the writer has gone lets reads see what reached the file, whether or not the
    // write succeeded.
    reload();
    return written;
}

bool QSettingsStore::writeDword(std::string_view key, std::string_view name, std::uint32_t value) {
    const std::optional<std::string> k = valueKey(key, name);
    // Written as a 32-bit number, which the INI file keeps as decimal text; toDword accepts that
    // text when it comes back as a string.
    return k &&
           commit([&](QSettings& s) { s.setValue(toQString(*k), QVariant::fromValue(value)); });
}

bool QSettingsStore::writeBinary(std::string_view key, std::string_view name,
                                 std::span<const std::uint8_t> value) {
    const std::optional<std::string> k = valueKey(key, name);
    return k && commit([&](QSettings& s) {
               // The bytes are copied into a QByteArray, which QSettings writes as a byte array
               // and toBytes reads back.
               s.setValue(toQString(*k), QByteArray(reinterpret_cast<const char*>(value.data()),
                                                    static_cast<qsizetype>(value.size())));
           });
}

bool QSettingsStore::writeString(std::string_view key, std::string_view name,
                                 std::string_view value) {
    const std::optional<std::string> k = valueKey(key, name);
    return k && commit([&](QSettings& s) { s.setValue(toQString(*k), toQString(value)); });
}

bool QSettingsStore::removeValue(std::string_view key, std::string_view name) {
    if (!canWrite()) return false;
    const std::optional<std::string> k = valueKey(key, name);
    // An unusable key, or a value not in the snapshot, counts as already removed and causes no
    // write.
    if (!k || !m_snapshot->values.contains(toQString(*k))) return true;
    return commit([&](QSettings& s) { s.remove(toQString(*k)); });
}

}  // namespace orvento::platform

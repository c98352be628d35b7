/*
 * Saves and restores a simulated unit's writable items and its image-area metadata as a JSON
 * document, and ties the model's software images to a byte store kept beside that file. Loading
 * reads the whole file and checks the format and every item against the unit's catalogue and
 * firmware. It then reads the optional images object. Only after all of that does it set the items
 * and restore or attach the image store, so a rejected file leaves the model as it was. Saving
 * renders the model with toText and replaces the file through a synced temporary and a rename.
 */
#include "StateFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>
#include <vector>

#include "core/Hex.h"

namespace orvento::sim {

namespace {

using nlohmann::json;

// Version number written into every file and the only one load accepts; any other value, or a
// non-integer, is refused with the value shown in the error.
constexpr int kFormat = 1;

// The items a state file keeps: those the computer can change. Identity and versions come from
// the simulator's options, aliases from the item they stand for.
bool persisted(const ItemRow& row) {
    return row.access != Access::ReadOnly && row.sameAs == kNoAlias;
}

// Writes the whole text, resuming after partial writes and retrying when a signal interrupts the
// call; a zero-byte write counts as failure, so the loop cannot spin.
bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<std::vector<std::pair<ItemKey, Bytes>>> parseItems(const std::string& text,
                                                                 std::string& error) {
    // With exceptions off, malformed text yields a discarded value instead of throwing, so it
    // becomes an error message.
    const json document = json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        error = "not valid JSON";
        return std::nullopt;
    }
    if (!document.is_object() || !document.contains("format") || !document.contains("items")) {
        error = "not a state file (it needs \"format\" and \"items\")";
        return std::nullopt;
    }
    const json& format = document["format"];
    if (!format.is_number_integer() || format.get<int>() != kFormat) {
        error = "format " + format.dump() + " is not one this simulator reads (" +
                std::to_string(kFormat) + ")";
        return std::nullopt;
    }
    const json& items = document["items"];
    if (!items.is_object()) {
        error = "\"items\" is not an object";
        return std::nullopt;
    }
    std::vector<std::pair<ItemKey, Bytes>> out;
    // Stops at the first bad entry, so error names only that item; an unparsable or unknown key, a
    // read-only or alias item, or a non-hex value each reject the whole file.
    for (const auto& [name, value] : items.items()) {
        const auto key = parseKey(name);
        const ItemRow* row = key ? findItem(*key) : nullptr;
        if (row == nullptr) {
            error = "item \"" + name + "\" is not an item of this unit";
            return std::nullopt;
        }
        if (!persisted(*row)) {
            error =
                "item " + name + " (" + std::string(row->name) + ") is not kept in a state file";
            return std::nullopt;
        }
        // A non-string value and a string that fails hex parsing both end up as an empty optional
        // here.
        const auto bytes =
            value.is_string() ? core::parseHex(value.get<std::string>()) : std::nullopt;
        if (!bytes) {
            error = "item " + name + ": value is not a string of hex bytes";
            return std::nullopt;
        }
        out.emplace_back(*key, *bytes);
    }
    return out;
}

// The images' names and the flash area's image (its bytes are in the store file beside).
json imagesToJson(const SoftwareImages::Meta& meta) {
    return json{
        {"active", meta.active},
        {"inactive", meta.inactive},
        {"download", {{"name", meta.name}, {"size", meta.size}, {"complete", meta.complete}}}};
}

std::optional<SoftwareImages::Meta> imagesFromJson(const json& j, std::string& error) {
    const auto text = [](const json& o, const char* key) {
        return o.is_object() && o.contains(key) && o[key].is_string();
    };
    // A missing download becomes a null value, which every check below rejects instead of throwing
    // on lookup.
    const json& download = j.is_object() && j.contains("download") ? j["download"] : json();
    // size must be an unsigned JSON integer, so a negative or fractional size fails here rather
    // than wrapping in the conversion.
    if (!text(j, "active") || !text(j, "inactive") || !text(download, "name") ||
        !download.contains("size") || !download["size"].is_number_unsigned() ||
        !download.contains("complete") || !download["complete"].is_boolean()) {
        error =
            "\"images\" needs \"active\", \"inactive\" and \"download\" with \"name\", "
            "\"size\" and \"complete\"";
        return std::nullopt;
    }
    SoftwareImages::Meta meta;
    meta.active = j["active"].get<std::string>();
    meta.inactive = j["inactive"].get<std::string>();
    meta.name = download["name"].get<std::string>();
    const auto size = download["size"].get<std::uint64_t>();
    // Checked against the area's capacity before narrowing to 32 bits, so an oversized number
    // cannot wrap into a plausible size.
    if (size > SoftwareImages::kCapacity) {
        error = "\"images\": the download's size is larger than the image area";
        return std::nullopt;
    }
    meta.size = static_cast<std::uint32_t>(size);
    meta.complete = download["complete"].get<bool>();
    return meta;
}

}  // namespace

std::string StateFile::imageStore() const {
    // For a file "unit.json" this gives "unit.json.image".
    return m_path + ".image";
}

StateFile::Load StateFile::load(UnitModel& model, std::string& error) const {
    std::ifstream in(m_path, std::ios::binary);
    if (!in) {
        // Only a file that does not exist counts as a fresh start; one that exists but cannot be
        // opened is Failed, so the caller does not go on to overwrite it.
        if (!std::filesystem::exists(m_path)) {
            // A new state: the image area is kept from now on.
            return model.images().attachStore(imageStore(), error) ? Load::Missing : Load::Failed;
        }
        error = "cannot be read: " + std::string(std::strerror(errno));
        return Load::Failed;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        const auto items = parseItems(text.str(), error);
        if (!items) return Load::Failed;
        // Every value is checked before any is taken: a bad file changes nothing.
        for (const auto& [key, value] : *items) {
            // findItem cannot be null here, because parseItems already refused every key without a
            // catalogue row; checkValue also weighs the model's firmware.
            const ItemStatus status = checkValue(*findItem(key), value, model.firmware());
            if (status != ItemStatus::Ok) {
                error = "item " + formatKey(key) + ": " + std::string(itemStatusText(status));
                return Load::Failed;
            }
        }
        std::optional<SoftwareImages::Meta> images;
        // Second parse, this time throwing; the text already parsed once, and any json exception
        // from lookups or conversions still ends in Failed.
        const json document = json::parse(text.str());
        // Without images, the image store is attached as it stands instead of being restored from
        // metadata.
        if (document.contains("images")) {
            images = imagesFromJson(document["images"], error);
            if (!images) return Load::Failed;
        }
        for (const auto& [key, value] : *items)
            model.set(key, value);
        const bool stored = images ? model.images().restore(*images, imageStore(), error)
                                   : model.images().attachStore(imageStore(), error);
        if (!stored) return Load::Failed;
        // Runs after the image store is settled, so the model's image names follow the restored
        // metadata.
        model.syncImageNames();
    } catch (const json::exception& e) {
        error = e.what();
        return Load::Failed;
    }
    return Load::Loaded;
}

std::string StateFile::toText(const UnitModel& model) {
    json items = json::object();
    // Every persisted item is written from the model's stored values, using the same key format
    // parseItems reads back.
    for (const ItemRow& row : itemCatalogue())
        if (persisted(row)) items[formatKey(row.key)] = core::toHex(*model.stored(row.key));
    // Indented by two spaces and ended with a newline.
    return json{{"format", kFormat},
                {"items", items},
                {"images", imagesToJson(model.images().meta())}}
               .dump(2) +
           "\n";
}

bool StateFile::save(const UnitModel& model, std::string& error) const {
    const std::string text = toText(model);
    // The temporary sits beside the target so the rename stays within one filesystem; O_TRUNC
    // discards any leftover from an earlier interrupted save.
    const std::string temporary = m_path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write " + temporary + ": " + std::strerror(errno);
        return false;
    }
    // On disk before the rename, so that a crash never leaves the name on an empty file.
    const bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    // errno is captured before close, which may set it again; when the rename fails, the rename's
    // errno is reported instead.
    const int writeError = errno;
    ::close(fd);
    // On any failure the temporary is removed and the old file stays as it was.
    if (!written || ::rename(temporary.c_str(), m_path.c_str()) != 0) {
        error = "cannot write " + m_path + ": " + std::strerror(written ? errno : writeError);
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself is made durable through the folder.
    const auto folder = std::filesystem::path(m_path).parent_path();
    const int dir =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The save counts as done once renamed; a folder that cannot be opened or synced does not turn
    // it into a failure.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace orvento::sim

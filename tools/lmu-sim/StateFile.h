#pragma once

#include <string>

#include "UnitModel.h"

namespace orvento::sim {

// The unit's writable items in a JSON file, so that what was written survives a restart of the
// simulator:
//
//   {"format": 1, "items": {"04:2003": "00 00 ...", "07:2005": "01 2C 01 2C", ...},
//    "images": {"active": "a.bin", "inactive": "b.bin",
//               "download": {"name": "b.bin", "size": 262144, "complete": true}}}
//
// The firmware images' bytes are not in it: the image in the flash area is kept in FILE.image,
// appended to as segments arrive, so that an interrupted download resumes after a restart.
//
// Saving writes a temporary file beside the target, flushes it to disk and renames it over the
// target, so that the file is always either the old or the new state, even when the simulator is
// killed half-way.
class StateFile {
public:
    enum class Load { Loaded, Missing, Failed };

    explicit StateFile(std::string path) : m_path(std::move(path)) {}

    const std::string& path() const { return m_path; }
    // The file beside it that keeps the bytes of the image in the flash area (FILE.image).
    std::string imageStore() const;
    // Reads the file into model. Failed: error says why and the model is unchanged; a file that
    // cannot be read must not be overwritten.
    Load load(UnitModel& model, std::string& error) const;
    bool save(const UnitModel& model, std::string& error) const;

    // The file's text for a model.
    static std::string toText(const UnitModel& model);

private:
    std::string m_path;
};

}  // namespace orvento::sim

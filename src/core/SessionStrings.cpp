/*
 * Holds the built-in texts of the Record Session feature as number-to-text rows and answers
 * lookups for them. StringTable::text asks this table last, after replacements, its own rows and
 * the download texts.
 */
#include "core/SessionStrings.h"

#include <array>

#include "core/TextRows.h"

namespace orvento::core {

namespace {

constexpr std::array kTexts = {
    TextRow{strings::kRecordSessionMenu, "&Record Session..."},
    TextRow{strings::kRecordSessionPrompt,
            "Record every message to and from the unit in a file, for support or for the "
            "simulator\nRecord Session"},
    TextRow{strings::kRecordSessionTitle, "Record Session"},
    TextRow{strings::kRecordSessionFilter, "Session recordings (*.txt);;All files (*)"},
    TextRow{strings::kRecordSessionOpenFailed,
            "%s\n\nThe session is not recorded. Choose a file in a folder you can write to."},
    TextRow{strings::kRecordSessionWriteFailed,
            "%s\n\nThe file holds every message up to this point. Make room on the disk and choose "
            "File > Record Session again to go on in a new file."},
    TextRow{strings::kRecordSessionComment, "Orvento desktop session"},
};

}  // namespace

const char* sessionText(std::uint32_t id) {
    // findText gives null when no row carries the number, and that null is passed straight out for
    // every number outside these seven rows (62640 to 62646).
    return findText(kTexts, id);
}

}  // namespace orvento::core

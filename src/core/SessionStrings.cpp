#include "core/SessionStrings.h"

#include <array>

namespace orvento::core {

namespace {

struct Row {
    std::uint32_t id;
    const char* text;
};

constexpr std::array kTexts = {
    Row{strings::kRecordSessionMenu, "&Record Session..."},
    Row{strings::kRecordSessionPrompt,
        "Record every message to and from the unit in a file, for support or for the "
        "simulator\nRecord Session"},
    Row{strings::kRecordSessionTitle, "Record Session"},
    Row{strings::kRecordSessionFilter, "Session recordings (*.txt);;All files (*)"},
    Row{strings::kRecordSessionOpenFailed,
        "%s\n\nThe session is not recorded. Choose a file in a folder you can write to."},
    Row{strings::kRecordSessionWriteFailed,
        "%s\n\nThe file holds every message up to this point. Make room on the disk and choose "
        "File > Record Session again to go on in a new file."},
    Row{strings::kRecordSessionComment, "Orvento desktop session"},
};

}  // namespace

const char* sessionText(std::uint32_t id) {
    for (const Row& row : kTexts)
        if (row.id == id) return row.text;
    return nullptr;
}

}  // namespace orvento::core

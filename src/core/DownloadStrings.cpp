/*
 * Holds the built-in download and activation texts keyed by id, and the helpers that put a value
 * into them. downloadText looks an id up in the table. fillText splices one value into the first
 * placeholder by string search instead of using the text as a format. hex4 formats a code for the
 * "%04X" texts.
 */
#include "core/DownloadStrings.h"

#include <array>

#include "core/TextRows.h"

namespace orvento::core {

namespace {

// One row per id. The texts keep their line breaks, and each holds at most one placeholder for
// fillText to fill.
constexpr std::array kTexts = {
    TextRow{
        strings::kDownloadOpenFailed,
        "Error while opening the source file.\n\nCheck that the source file exists and is not used "
        "by another\nprocess, then try again."},
    TextRow{
        strings::kDownloadEmptyFile,
        "Source file length is zero.\n\nCheck that the source file is a valid LMU software image "
        "file\nand try again."},
    TextRow{strings::kDownloadInProgress,
            "Internal error encountered.\n\nDownload is already in progress."},
    TextRow{strings::kDownloadUnitError,
            "The target device encountered a non-recoverable error\n (%s).\n\nTry again. If the "
            "problem persists, the target device may\nhave a hardware problem."},
    TextRow{strings::kDownloadSending, "Downloading..."},
    TextRow{strings::kDownloadInitializing, "Initializing download... please wait."},
    TextRow{strings::kDownloadReadFailed,
            "Error encountered when reading data from the source file."},
    TextRow{strings::kDownloadErasing, "Erasing flash..."},
    TextRow{
        strings::kActivationFailed,
        "The target device encountered a non-recoverable error\n (%04X).\n\nThe inactive firmware "
        "could not be activated.\nDownload the software and try to activate again."},
    TextRow{strings::kUnknownResult, "Unknown error : (%04X)"},
    TextRow{
        strings::kNoReplyTo,
        "Problems encountered when sending data to the target\ndevice. No reply received to "
        "following message:\n%s.\n\nTry again and if the problem persists, try to disconnect\nand "
        "reconnect to the target device."},
    TextRow{strings::kUnknownRequest, "Unknown message : (%04X)"},
    TextRow{strings::kSoftwareExists, "Software already exists on the target device!"},
    TextRow{strings::kDownloadStateError,
            "Not possible to start SW download in this state,\nSW may already exist in flash as "
            "inactive firmware!"},
    TextRow{strings::kDownloadShortAnswer,
            "The target device answered %s without a result code.\n\nTry again and if the problem "
            "persists, try to disconnect\nand reconnect to the target device."},
    TextRow{strings::kDownloadRefused,
            "The target device refused %s.\n\nCheck that the unit can take a software download now "
            "(connected,\nnot restarting) and try again."},
    TextRow{strings::kDownloadTooLarge,
            "Source file is too large for a software download.\n\nCheck that the source file is a "
            "valid LMU software image file\nand try again."},
    TextRow{strings::kDownloadTitle, "Software download"},
    TextRow{strings::kActivationTitle, "Software Activation"},
    TextRow{strings::kDownloadAborted,
            "The download was stopped. The unit keeps what it received: download the same\nimage "
            "again to go on from there."},
    TextRow{strings::kNoInactiveImage,
            "The target device holds no inactive firmware to activate.\n\nDownload the software "
            "first."},
    TextRow{strings::kActivationRestarting,
            "The target device restarts on the new firmware; this takes a few seconds."},
    TextRow{strings::kDownloadResumed, "Resuming the download from byte %s."},
    TextRow{
        strings::kDownloadNameTooLong,
        "The source file's name is too long for the target device (at most 254\ncharacters).\n\n"
        "Rename the file and try again."},
};

}  // namespace

const char* downloadText(std::uint32_t id) {
    // findText searches the rows of kTexts for id.
    return findText(kTexts, id);
}

std::string fillText(std::string_view text, std::string_view value) {
    // Walks each '%' in turn. A '%' that starts none of the tokens is skipped, and the search goes
    // on after it.
    for (std::size_t at = text.find('%'); at != std::string_view::npos;
         at = text.find('%', at + 1)) {
        // Tokens are tried in this order at the '%'. The first match is cut out and value put in
        // its place: "Unknown error : (%04X)" with "000A" gives "Unknown error : (000A)".
        for (const std::string_view token : {"%s", "%04X", "%d"}) {
            if (text.substr(at, token.size()) == token) {
                std::string out(text.substr(0, at));
                out += value;
                out += text.substr(at + token.size());
                return out;
            }
        }
    }
    // With no placeholder the text is copied unchanged, and value is not appended.
    return std::string(text);
}

std::string hex4(std::uint32_t code) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Starts as "0000", so leading zeros need no extra step.
    std::string out(4, '0');
    // Fills from the last digit back, one nibble per step: 10 puts 'A' at index 3, then the
    // shifted code is 0 and the zeros stay, giving "000A". Only the low 16 bits are shown; higher
    // bits are dropped.
    for (int i = 3; i >= 0; --i, code >>= 4)
        out[static_cast<std::size_t>(i)] = kDigits[code & 0xF];
    return out;
}

}  // namespace orvento::core

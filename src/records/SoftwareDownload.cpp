/*
 * Sends a firmware image file to the unit in segments and drives the transfer through its phases.
 * StartDownload checks and opens the file, computes the image CRC and first asks the unit whether
 * it can resume. resumeAnswer then either skips ahead or moves on to erasing, which is polled on a
 * timer until the flash is erased; an initiate request then starts the transfer. Each segment
 * answer triggers the next segment until the whole file is sent, and a short timer pause leads to
 * the end request that carries the CRC. Every failure ends in finish, which closes the file, stops
 * the timers and returns to Idle.
 */
#include "records/SoftwareDownload.h"

#include <array>
#include <filesystem>
#include <limits>
#include <vector>

#include "core/DownloadStrings.h"
#include "link/CommHandler.h"

namespace orvento::records {

namespace {

using link::UnitOp;
namespace strings = core::strings;

constexpr std::uint8_t kOpInitiate = link::requestOperation(UnitOp::DownloadInitiate);
constexpr std::uint8_t kOpSegment = link::requestOperation(UnitOp::DownloadSegment);
constexpr std::uint8_t kOpEnd = link::requestOperation(UnitOp::DownloadEnd);
constexpr std::uint8_t kOpActivate = link::requestOperation(UnitOp::SoftwareActivation);
constexpr std::uint8_t kOpInitiateAnswer = link::answerOperation(UnitOp::DownloadInitiate);
constexpr std::uint8_t kOpSegmentAnswer = link::answerOperation(UnitOp::DownloadSegment);
constexpr std::uint8_t kOpEndAnswer = link::answerOperation(UnitOp::DownloadEnd);

// Answer layout: the result code at offset 3; the resume answer's offer and held bytes after it.
constexpr std::int32_t kResultOffset = 3;
// The resume answer holds a four-byte offer at offset 5 and a four-byte held-byte count at offset
// 9, both after the two-byte result at offset 3.
constexpr std::int32_t kResumeOfferOffset = 5;
constexpr std::int32_t kHeldBytesOffset = 9;

// The name's length byte counts the NUL too.
constexpr std::size_t kMaxNameLength = 0xFF - 1;

// Builds the lookup table for an MSB-first CRC-16 with polynomial 0x1021. Entry i is the register
// after shifting i << 8 through eight steps.
constexpr std::array<std::uint16_t, 256> makeCrcTable() {
    std::array<std::uint16_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t crc = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1;
        table[i] = static_cast<std::uint16_t>(crc & 0xFFFF);
    }
    return table;
}
constexpr auto kCrcTable = makeCrcTable();

constexpr std::array<const char*, 13> kResultNames = {
    "OM_DL_OK - 0x0000",
    "OM_DL_ABORTED - 0x0001",
    "OM_DL_PARAM_ERROR - 0x0002",
    "OM_DL_RESERVED_DESCR - 0x0003",
    "OM_DL_HW_ERROR - 0x0004",
    "OM_DL_TRANSMISSION_ERROR - 0x0005",
    "OM_DL_DESCR_NOT_FOUND - 0x0006",
    "OM_DL_RESUMABLE - 0x0007",
    "OM_DL_STATE_ERROR - 0x0008",
    "OM_DL_FILE_ERROR - 0x0009",
    "OM_DL_DATA_ERROR - 0x000A",
    "OM_DL_CANCELLED - 0x000B",
    // The code is shown as it came: a name that showed another number would send the reader of
    // a fault report after the wrong code.
    "OM_DL_NOT_SUITABLE - 0x000C",
};

}  // namespace

// Folds each byte into crc through the table, one byte per step. Because the previous result can
// be passed back in, StartDownload can compute the file's CRC chunk by chunk, starting from 0.
std::uint16_t crc16(std::span<const std::uint8_t> data, std::uint16_t crc) {
    for (const std::uint8_t byte : data)
        crc = static_cast<std::uint16_t>((crc << 8) ^ kCrcTable[((crc >> 8) ^ byte) & 0xFF]);
    return crc;
}

CSoftwareDownload::CSoftwareDownload(const RecordContext& context, const core::StringTable& strings)
    : CDataClass(context, kObject, core::WM_SW_DOWNLOAD_ERASING), m_strings(strings) {}

// The file stays open from StartDownload until finish; a record destroyed in the middle of a
// download closes it here.
CSoftwareDownload::~CSoftwareDownload() {
    if (m_file != nullptr) std::fclose(m_file);
}

bool CSoftwareDownload::StartRead() {
    clearReadQueue();
    return false;
}

bool CSoftwareDownload::StartWrite() {
    clearWriteQueue();
    return false;
}

bool CSoftwareDownload::SetPacketSize(int n) {
    // Only even sizes within the bounds are taken. A refused size leaves the current packet size
    // in place.
    if (n < kMinPacketSize || n > kMaxPacketSize || n % 2 != 0) return false;
    m_packetSize = n;
    return true;
}

std::string CSoftwareDownload::resultName(std::uint32_t code) {
    return code < kResultNames.size() ? kResultNames[code] : std::string();
}

// Three codes get their own texts. Any other code is named from the table or, past its end, shown
// with hex4 of its low 16 bits, and then wrapped in the general unit-error text.
std::string CSoftwareDownload::resultErrorText(std::uint32_t code) const {
    switch (code) {
        case kResultExists:
            return text(strings::kSoftwareExists);
        case kResultTransmission:
            return core::fillText(text(strings::kActivationFailed), core::hex4(code));
        case kResultStateError:
            return text(strings::kDownloadStateError);
        default:
            break;
    }
    const std::string name =
        code < kResultNames.size()
            ? resultName(code)
            : core::fillText(text(strings::kUnknownResult), core::hex4(code & 0xFFFF));
    return core::fillText(text(strings::kDownloadUnitError), name);
}

std::string CSoftwareDownload::requestName(std::uint8_t operation) const {
    switch (operation) {
        case kOpActivate:
            return "OM_ACTIVATE_SW_REQ";
        case kOpEnd:
            return "OM_LOAD_DATA_END_REQ";
        case kOpSegment:
            return "OM_LOAD_DATA_SEGMENT_REQ";
        case kOpInitiate:
            return "OM_LOAD_DATA_INITIATE_REQ";
        default:
            return core::fillText(text(strings::kUnknownRequest), core::hex4(operation));
    }
}

bool CSoftwareDownload::StartDownload(const std::string& path) {
    // Refused before errorText and lastResult are cleared, so a running download keeps its state.
    if (m_phase != Phase::Idle) {
        m_errorText = text(strings::kDownloadInProgress);
        return false;
    }
    m_errorText.clear();
    m_lastResult.reset();
    if (!IsConnected()) {
        m_errorText = text(strings::kDeviceNotConnected);
        return false;
    }
    m_resumedFrom.reset();
    std::error_code error;
    // A folder or a device opens, but is no image: refused like a file that cannot be opened.
    if (!std::filesystem::is_regular_file(path, error)) {
        m_errorText = text(strings::kDownloadOpenFailed);
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        m_errorText = text(strings::kDownloadOpenFailed);
        return false;
    }
    // Unbuffered: each segment reads the file as it is then, so that a file cut short while it is
    // sent is noticed instead of being sent from a stale buffer.
    std::setvbuf(file, nullptr, _IONBF, 0);
    // file_size sets or clears error itself, so the check below reflects only this call.
    const auto size = std::filesystem::file_size(path, error);
    // Every refusal after the open goes through close, so the handle is released while m_file is
    // still unset.
    const auto close = [&](std::uint32_t textId) {
        std::fclose(file);
        m_errorText = text(textId);
        return false;
    };
    if (error) return close(strings::kDownloadOpenFailed);
    if (size == 0) return close(strings::kDownloadEmptyFile);
    // The size travels as four bytes in the initiate request, so a larger file cannot be announced
    // to the unit.
    if (size > std::numeric_limits<std::uint32_t>::max()) return close(strings::kDownloadTooLarge);
    const std::string name = std::filesystem::path(path).filename().string();
    if (name.size() > kMaxNameLength) return close(strings::kDownloadNameTooLong);

    // The image CRC, chunk by chunk as the segments will carry the data.
    std::uint16_t crc = 0;
    std::uint64_t total = 0;
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(m_packetSize));
    // Reads the whole file once, and a short read ends the loop. Example: a 1000-byte file with a
    // packet size of 256 reads 256, 256, 256 and then 232.
    for (;;) {
        const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), file);
        crc = crc16(std::span(chunk).first(n), crc);
        total += n;
        if (n < chunk.size()) break;
    }
    // A file that changed size while it was read would end with a CRC of other bytes.
    if (std::ferror(file) != 0 || total != size) return close(strings::kDownloadReadFailed);
    // Rewinds so the first segment is sent from byte 0; a resume seeks further ahead later.
    std::rewind(file);

    m_file = file;
    m_name = name;
    m_fileSize = static_cast<std::uint32_t>(size);
    m_imageCrc = crc;
    m_bytesSent = 0;
    m_segmentCounter = 0;
    m_resumed = true;
    sendInitiate(kInitiateResumeQuery, true);
    m_phase = Phase::AskingResume;
    return true;
}

// Sends the end request without waiting for its answer and finishes at once, with no done message
// to subscribers. While ending or idle there is nothing to abort.
bool CSoftwareDownload::Abort() {
    switch (m_phase) {
        case Phase::Erasing:
        case Phase::Initiating:
        case Phase::Sending:
        case Phase::AskingResume:
            sendEnd();
            m_errorText = text(strings::kDownloadAborted);
            finish(false, false);
            return true;
        case Phase::Idle:
        case Phase::Ending:
            return false;
    }
    return false;
}

// ---- Requests --------------------------------------------------------------------------------

void CSoftwareDownload::sendMessage(std::unique_ptr<core::LmuMessage> message) {
    // Instead of sending, posts what a lost answer produces: wParam 0, and an lParam packing type,
    // object and operation the way onNoAnswer unpacks them. The failure therefore comes back
    // through the message loop and not from inside the caller.
    if (!IsConnected()) {
        // Nobody will answer: the same as a request that went unanswered.
        std::uint8_t op = 0;
        message->readU8(2, op);
        post(core::Message(
            core::WM_LMU_RECEIVED, 0,
            static_cast<core::LParam>((link::kParameterMessage << 16) | (kObject << 8) | op)));
        return;
    }
    send(std::move(message));
}

// Without a name, the size field is sent as 0 and the length byte as 0.
void CSoftwareDownload::sendInitiate(std::uint16_t kind, bool withName) {
    auto m = std::make_unique<core::LmuMessage>();
    link::appendRequestHead(*m, UnitOp::DownloadInitiate);
    m->appendU16(kind);
    m->appendU32(withName ? m_fileSize : 0);
    m->appendU32(0);
    if (withName) {
        // The length byte counts the NUL. StartDownload limits names to 254 characters, so this
        // fits in one byte.
        m->appendU8(static_cast<std::uint8_t>(m_name.size() + 1));
        m->appendText(m_name);
    } else {
        m->appendU8(0);
    }
    sendMessage(std::move(m));
}

void CSoftwareDownload::sendEnd() {
    auto m = std::make_unique<core::LmuMessage>();
    link::appendRequestHead(*m, UnitOp::DownloadEnd);
    m->appendU16(m_imageCrc);
    m->appendU8(static_cast<std::uint8_t>(m_name.size() + 1));
    m->appendText(m_name);
    sendMessage(std::move(m));
}

// Reads the next chunk at the file's current position and sends it with its counter, its length
// and its own CRC, then reports progress. Example: after 512 of 1000 bytes it notifies 51 percent.
bool CSoftwareDownload::sendNextSegment() {
    std::array<std::uint8_t, kMaxPacketSize> data{};
    const std::size_t n =
        std::fread(data.data(), 1, static_cast<std::size_t>(m_packetSize), m_file);
    if (std::ferror(m_file) != 0 || n == 0) {
        // Nothing to read before the end of the image: the file shrank under us.
        failWithText(text(strings::kDownloadReadFailed), false);
        return false;
    }
    m_bytesSent += static_cast<std::uint32_t>(n);
    auto m = std::make_unique<core::LmuMessage>();
    link::appendRequestHead(*m, UnitOp::DownloadSegment);
    m->appendU16(m_segmentCounter);
    m->appendU16(static_cast<std::uint16_t>(n));
    m->appendU16(crc16(std::span(data).first(n)));
    m->appendBytes(data.data(), static_cast<std::int32_t>(n));
    ++m_segmentCounter;
    sendMessage(std::move(m));
    const auto percent = static_cast<std::uint64_t>(m_bytesSent) * 100 / m_fileSize;
    NotifyValue(core::WM_SW_DOWNLOAD_PROGRESS, static_cast<core::WParam>(percent));
    return true;
}

// ---- Answers ---------------------------------------------------------------------------------

core::LResult CSoftwareDownload::onMessage(core::Message& msg) {
    // Only timers and received answers are handled; any other message returns 0 without reaching
    // the base record.
    if (msg.id == core::WM_TIMER) {
        onTimer(static_cast<unsigned>(msg.wParam));
        return 0;
    }
    if (msg.id != core::WM_LMU_RECEIVED) return 0;
    if (msg.wParam == 0) {
        onNoAnswer(static_cast<std::uint32_t>(msg.lParam));
        return 0;
    }
    if (const auto answer = msg.payload.take<core::LmuMessage>()) onAnswer(*answer);
    return 0;
}

// Unpacks the identifier the same way sendMessage packs it. A missing answer to any of this
// object's requests ends the download without an end request.
void CSoftwareDownload::onNoAnswer(std::uint32_t identifier) {
    const auto type = static_cast<std::uint8_t>((identifier >> 16) & 0xFF);
    const auto object = static_cast<std::uint8_t>((identifier >> 8) & 0xFF);
    const auto op = static_cast<std::uint8_t>(identifier & 0xFF);
    if (m_phase == Phase::Idle || type != link::kParameterMessage || object != kObject) return;
    failWithText(core::fillText(text(strings::kNoReplyTo), requestName(op)), false);
}

void CSoftwareDownload::onAnswer(const core::LmuMessage& answer) {
    std::uint8_t type = 0, object = 0, op = 0;
    if (!answer.readU8(0, type) || !answer.readU8(1, object) || !answer.readU8(2, op) ||
        type != link::kParameterMessage || object != kObject || m_phase == Phase::Idle)
        return;
    // A rejection names the refused request in byte 3. The end request is sent unless the download
    // was already ending.
    if (op == link::kRejectedOperation) {
        std::uint8_t refused = 0;
        answer.readU8(3, refused);
        failWithText(core::fillText(text(strings::kDownloadRefused), requestName(refused)),
                     m_phase != Phase::Ending);
        return;
    }
    // Each phase waits for one answer code, and the three phases built on the initiate request
    // share the initiate answer.
    std::uint8_t expected = 0;
    switch (m_phase) {
        case Phase::AskingResume:
        case Phase::Erasing:
        case Phase::Initiating:
            expected = kOpInitiateAnswer;
            break;
        case Phase::Sending:
            expected = kOpSegmentAnswer;
            break;
        case Phase::Ending:
            expected = kOpEndAnswer;
            break;
        case Phase::Idle:
            return;
    }
    if (op != expected) return;
    std::uint16_t result = 0;
    if (!answer.readU16(kResultOffset, result)) {
        // With no result the answer can be neither success nor a code to report.
        std::uint8_t request = static_cast<std::uint8_t>(op - 1);
        failWithText(core::fillText(text(strings::kDownloadShortAnswer), requestName(request)),
                     m_phase != Phase::Ending);
        return;
    }
    m_lastResult = result;
    switch (m_phase) {
        case Phase::AskingResume:
            resumeAnswer(answer, result);
            return;
        case Phase::Erasing:
            eraseAnswer(result);
            return;
        case Phase::Initiating:
            if (result != kResultOk) {
                failWithCode(result);
                return;
            }
            // The unit accepted a fresh start, so counting restarts at segment 0 and byte 0. The
            // file is still at its start after the rewind.
            m_segmentCounter = 0;
            m_bytesSent = 0;
            m_phase = Phase::Sending;
            sendNextSegment();
            return;
        case Phase::Sending:
            if (result != kResultOk) {
                failWithCode(result);
            } else if (m_endPending) {
                // An answer for a segment sent before the last: nothing more to send.
            } else if (m_bytesSent < m_fileSize) {
                sendNextSegment();
            } else {
                // The unit is given a moment to write the last segment before the end request.
                m_endPending = true;
                // Example: a 1000-byte file in 256-byte segments reaches this branch on the fourth
                // segment's answer, when m_bytesSent is 1000.
                setTimer(kEndTimer, kEndPause);
            }
            return;
        case Phase::Ending:
            if (result != kResultOk) {
                // A failed end answer finishes without another end request.
                m_errorText = resultErrorText(result);
                finish(false);
            } else {
                finish(true);
            }
            return;
        case Phase::Idle:
            return;
    }
}

// Takes the unit's offer only when the answer is complete and resumable, and the held count is
// even, non-negative as a signed value and at most the file size. Otherwise the download falls
// back to erasing.
void CSoftwareDownload::resumeAnswer(const core::LmuMessage& answer, std::uint16_t result) {
    std::uint32_t offer = 0, held = 0;
    const bool complete =
        answer.readU32(kResumeOfferOffset, offer) && answer.readU32(kHeldBytesOffset, held);
    // An offer to go on from beyond the end of the image cannot be taken: the file holds nothing
    // there to send, so the image is sent whole.
    if (result == kResultResumable && complete && held % 2 == 0 &&
        static_cast<std::int32_t>(held) >= 0 && held <= m_fileSize) {
        m_resumed = true;
        m_resumedFrom = held;
        // Example: 4096 held of 10000 bytes with a nonzero offer seeks to 4096 and sends from
        // there. A held count equal to the size, or an offer of 0, goes straight to the end
        // request.
        if (offer != 0 && held < m_fileSize) {
            m_bytesSent = held;
            m_segmentCounter = 1;
            if (std::fseek(m_file, static_cast<long>(held), SEEK_SET) != 0) {
                failWithText(text(strings::kDownloadReadFailed), true);
                return;
            }
            m_phase = Phase::Sending;
            sendNextSegment();
        } else {
            m_bytesSent = m_fileSize;
            m_phase = Phase::Ending;
            sendEnd();
        }
        return;
    }
    m_resumed = false;
    m_resumedFrom.reset();
    m_phase = Phase::Erasing;
    sendInitiate(kInitiateErase, false);
}

// Success stops polling and starts the transfer. A result whose low byte is kErasingMark passes
// its high byte on as erase progress and arms the poll timer only once; m_erasePolling holds
// whether setTimer succeeded.
void CSoftwareDownload::eraseAnswer(std::uint16_t result) {
    if (result == kResultOk) {
        Notify(core::WM_SW_DOWNLOAD_ERASED, true);
        if (m_erasePolling) killTimer(kErasePollTimer);
        m_erasePolling = false;
        m_phase = Phase::Initiating;
        sendInitiate(kInitiateStart, true);
        return;
    }
    if ((result & 0xFF) == kErasingMark) {
        NotifyValue(core::WM_SW_DOWNLOAD_ERASING, static_cast<core::WParam>(result >> 8));
        if (!m_erasePolling) m_erasePolling = setTimer(kErasePollTimer, kErasePoll);
        return;
    }
    failWithCode(result);
}

// The erase poll resends the erase query only while erasing. The end timer fires once and sends
// the end request only if no failure has moved the phase away from Sending.
void CSoftwareDownload::onTimer(unsigned timer) {
    if (timer == kErasePollTimer && m_phase == Phase::Erasing) {
        sendInitiate(kInitiateErase, false);
    } else if (timer == kEndTimer) {
        killTimer(kEndTimer);
        m_endPending = false;
        if (m_phase != Phase::Sending) return;
        m_phase = Phase::Ending;
        sendEnd();
    }
}

// ---- Failure and end ------------------------------------------------------------------------

void CSoftwareDownload::failWithCode(std::uint16_t result) {
    failWithText(resultErrorText(result), true);
}

// Callers pass false when no answer came or a segment read failed, and when the failure happens
// during Ending.
void CSoftwareDownload::failWithText(std::string errorText, bool sendEndRequest) {
    m_errorText = std::move(errorText);
    if (sendEndRequest) sendEnd();
    finish(false);
}

// Always leaves the record idle, with no file and no timers, so StartDownload can run again. Abort
// passes notify false.
void CSoftwareDownload::finish(bool ok, bool notify) {
    stopTimers();
    if (m_file != nullptr) std::fclose(m_file);
    m_file = nullptr;
    m_phase = Phase::Idle;
    if (notify) Notify(core::WM_SW_DOWNLOAD_DONE, ok);
}

void CSoftwareDownload::stopTimers() {
    if (m_erasePolling) killTimer(kErasePollTimer);
    m_erasePolling = false;
    if (m_endPending) killTimer(kEndTimer);
    m_endPending = false;
}

}  // namespace orvento::records

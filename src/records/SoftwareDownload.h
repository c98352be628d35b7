#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/StringTable.h"
#include "core/WindowMessages.h"
#include "link/UnitProtocol.h"
#include "records/DataClass.h"

namespace orvento::records {

// CRC-16 with polynomial 0x1021, initial value 0, most significant bit first and no final
// inversion, continuing from crc.
std::uint16_t crc16(std::span<const std::uint8_t> data, std::uint16_t crc = 0);

// Downloads a firmware image file to the unit's inactive image area (object 11). It asks the unit
// first whether it holds part of the same image and goes on from there; otherwise it has the area
// erased (polling the erase every 2 s), initiates the download and sends the image in segments of
// packetSize bytes, each answered, and ends with the image's CRC one second after the last.
//
// Subscribers hear WM_SW_DOWNLOAD_ERASING (percent), _ERASED, _PROGRESS (percent) and _DONE
// (1 success, 0 failure, errorText then says why); lParam is the record's window. Runs on the
// message loop; the record does not use the item queues of CDataClass.
class CSoftwareDownload final : public CDataClass {
public:
    static constexpr std::uint8_t kObject = link::kDownloadObject;
    static constexpr int kDefaultPacketSize = 228;
    static constexpr int kMinPacketSize = 128;
    static constexpr int kMaxPacketSize = 256;
    static constexpr std::chrono::milliseconds kErasePoll{2000};
    static constexpr std::chrono::milliseconds kEndPause{1000};

    // The unit's result codes.
    static constexpr std::uint16_t kResultOk = 0;
    static constexpr std::uint16_t kResultAborted = 1;
    static constexpr std::uint16_t kResultParamError = 2;
    static constexpr std::uint16_t kResultExists = 3;
    static constexpr std::uint16_t kResultHwError = 4;
    static constexpr std::uint16_t kResultTransmission = 5;
    static constexpr std::uint16_t kResultNotFound = 6;
    static constexpr std::uint16_t kResultResumable = 7;
    static constexpr std::uint16_t kResultStateError = 8;
    static constexpr std::uint16_t kResultFileError = 9;
    static constexpr std::uint16_t kResultDataError = 10;
    static constexpr std::uint16_t kResultCancelled = 11;
    static constexpr std::uint16_t kResultNotSuitable = 12;
    // The low byte of an erase answer while the unit is still erasing; the high byte is percent.
    static constexpr std::uint8_t kErasingMark = 0xFE;

    // Initiate request kinds (the u16 after the operation).
    static constexpr std::uint16_t kInitiateStart = 0x0000;
    static constexpr std::uint16_t kInitiateErase = 0x0100;
    static constexpr std::uint16_t kInitiateResumeQuery = 0x0200;

    enum class Phase {
        Idle = 0,
        Erasing = 1,
        Initiating = 2,
        Sending = 3,
        Ending = 4,
        AskingResume = 6,
    };

    CSoftwareDownload(const RecordContext& context, const core::StringTable& strings);
    ~CSoftwareDownload() override;

    // Takes n only when 128 <= n <= 256 and n is even.
    bool SetPacketSize(int n);
    // False with errorText set, or true with the resume query sent.
    bool StartDownload(const std::string& path);
    // Stops a running download (the unit is told with the end request); true if one ran. The unit
    // keeps what it received, so the next download of the same image resumes.
    bool Abort();
    const std::string& GetErrorText() const { return m_errorText; }

    // The item queues are not used.
    bool StartRead() override;
    bool StartWrite() override;
    bool ReadNext() override { return false; }
    bool WriteNext() override { return false; }

    Phase phase() const { return m_phase; }
    int packetSize() const { return m_packetSize; }
    std::uint32_t fileSize() const { return m_fileSize; }
    std::uint32_t bytesSent() const { return m_bytesSent; }
    std::uint16_t imageCrc() const { return m_imageCrc; }
    // The byte the download went on from when the unit offered to resume; none for a full one.
    std::optional<std::uint32_t> resumedFrom() const { return m_resumedFrom; }
    // The last result code the unit gave (none before the first answer).
    std::optional<std::uint16_t> lastResult() const { return m_lastResult; }

    // "OM_DL_OK - 0x0000" ... for codes 0-12; empty for any other code.
    static std::string resultName(std::uint32_t code);
    // The text shown for a failure with this result code.
    std::string resultErrorText(std::uint32_t code) const;
    // The name of a download or activation request by its operation, as the no-reply text shows
    // it.
    std::string requestName(std::uint8_t operation) const;

    core::LResult onMessage(core::Message& msg) override;

private:
    static constexpr unsigned kErasePollTimer = 1;
    static constexpr unsigned kEndTimer = 2;

    void onAnswer(const core::LmuMessage& answer);
    void onNoAnswer(std::uint32_t identifier);
    void onTimer(unsigned timer);
    void resumeAnswer(const core::LmuMessage& answer, std::uint16_t result);
    void eraseAnswer(std::uint16_t result);

    void sendInitiate(std::uint16_t kind, bool withName);
    void sendEnd();
    bool sendNextSegment();
    // The unit answered with a failure code (or cannot go on): the end request, then fail.
    void failWithCode(std::uint16_t result);
    void failWithText(std::string text, bool sendEndRequest);
    // Ends the download: notification (unless quiet), file closed, timers stopped, idle.
    void finish(bool ok, bool notify = true);
    void stopTimers();
    void sendMessage(std::unique_ptr<core::LmuMessage> message);
    std::string text(std::uint32_t id) const { return m_strings.text(id); }

    const core::StringTable& m_strings;
    Phase m_phase = Phase::Idle;
    std::FILE* m_file = nullptr;
    std::string m_name;  // the image's file name as the unit stores it
    std::uint32_t m_fileSize = 0;
    std::uint16_t m_imageCrc = 0;
    std::uint16_t m_segmentCounter = 0;
    std::uint32_t m_bytesSent = 0;
    int m_packetSize = kDefaultPacketSize;
    std::string m_errorText;
    bool m_erasePolling = false;
    bool m_endPending = false;
    bool m_resumed = true;
    std::optional<std::uint32_t> m_resumedFrom;
    std::optional<std::uint16_t> m_lastResult;
};

}  // namespace orvento::records

/*
 * Builds the titles of the firmware download and activation dialogs. The download dialog model
 * turns each notification of the download record into a status text, a percentage, a transfer rate
 * text and an end state, measuring the rate against the message loop's clock. activationAllowed
 * decides whether the Activate button works.
 */
#include "app/FirmwareDialogs.h"

#include <algorithm>

#include "core/DownloadStrings.h"
#include "core/WindowMessages.h"

namespace orvento::app {

namespace {
// Only the last 16 characters of the image path go into the title; a 40-character path is shown
// from index 24, and a shorter one whole.
constexpr std::size_t kTitlePathLength = 16;
}

std::string downloadTitle(const core::StringTable& strings, const std::string& unitName,
                          const std::string& imagePath) {
    const std::size_t from =
        imagePath.size() > kTitlePathLength ? imagePath.size() - kTitlePathLength : 0;
    return strings.text(core::strings::kDownloadTitle) + " - " + unitName + " - " +
           imagePath.substr(from);
}

std::string activationTitle(const core::StringTable& strings, const std::string& unitName) {
    return strings.text(core::strings::kActivationTitle) + " - " + unitName;
}

// The status shows the initializing text until the first notification arrives.
DownloadDialogModel::DownloadDialogModel(const core::StringTable& strings,
                                         const records::CSoftwareDownload& record,
                                         const core::MessageLoop& loop)
    : m_strings(strings),
      m_record(record),
      m_loop(loop),
      m_status(strings.text(core::strings::kDownloadInitializing)) {}

void DownloadDialogModel::onNotification(std::uint32_t message, core::WParam wParam) {
    // wParam is capped at 100 before narrowing to int, so the percentage never exceeds 100; the
    // done message tests the raw wParam instead.
    const int value = static_cast<int>(std::min<core::WParam>(wParam, 100));
    switch (message) {
        case core::WM_SW_DOWNLOAD_ERASING:
            m_status = m_strings.text(core::strings::kDownloadErasing);
            m_percent = value;
            return;
        case core::WM_SW_DOWNLOAD_PROGRESS: {
            m_status = m_strings.text(core::strings::kDownloadSending);
            m_percent = value;
            const std::uint32_t sent = m_record.bytesSent();
            // The rate measurement starts on the first progress notification only.
            if (!m_rate.started()) {
                // The figures count from the first segment: bytes before it were at the unit
                // already or went with it.
                const auto first = std::min<std::uint32_t>(
                    sent, static_cast<std::uint32_t>(m_record.packetSize()));
                // min keeps the unsigned subtraction from wrapping when less than one packet has
                // been sent; 512 bytes sent with 256-byte packets starts the count at 256.
                m_rate.start(m_loop.now(), sent - first);
            }
            m_rate.update(m_loop.now(), sent);
            // Cleared on every progress message so a rate that becomes unknown leaves no old text;
            // the time left is added only when the record's file size lets it be estimated.
            m_rateText.clear();
            if (const auto bps = m_rate.bytesPerSecond()) {
                m_rateText = records::DownloadRate::rateText(*bps);
                if (const auto left = m_rate.secondsLeft(m_record.fileSize()))
                    m_rateText += ", " + records::DownloadRate::durationText(*left) + " left";
            }
            return;
        }
        case core::WM_SW_DOWNLOAD_DONE:
            // Any nonzero wParam means success; the percentage keeps the last progress value.
            m_end = wParam != 0 ? End::Succeeded : End::Failed;
            return;
        default:
            return;
    }
}

bool activationAllowed(const records::CSoftwareActivation& record, bool fullControl) {
    // Both conditions must hold; an empty inactive image means there is nothing to activate.
    return fullControl && !record.inactiveImage().empty();
}

}  // namespace orvento::app

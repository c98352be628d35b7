#pragma once

#include <cstdint>
#include <string>

#include "core/Message.h"
#include "core/MessageLoop.h"
#include "core/StringTable.h"
#include "records/DownloadRate.h"
#include "records/SoftwareActivation.h"
#include "records/SoftwareDownload.h"

namespace orvento::app {

// "Software download - <unit> - <the last 16 characters of the image path>".
std::string downloadTitle(const core::StringTable& strings, const std::string& unitName,
                          const std::string& imagePath);
// "Software Activation - <unit>".
std::string activationTitle(const core::StringTable& strings, const std::string& unitName);

// What the download dialog shows, worked out from the download record's notifications.
class DownloadDialogModel {
public:
    enum class End { Running, Succeeded, Failed };

    DownloadDialogModel(const core::StringTable& strings, const records::CSoftwareDownload& record,
                        const core::MessageLoop& loop);

    // A notification of the record (WM_SW_DOWNLOAD_*); anything else is ignored.
    void onNotification(std::uint32_t message, core::WParam wParam);

    const std::string& status() const { return m_status; }
    int percent() const { return m_percent; }
    std::string percentText() const { return std::to_string(m_percent) + " %"; }
    // "9.8 kB/s, 0:12 left" once the rate is known; empty before.
    const std::string& rateText() const { return m_rateText; }
    End end() const { return m_end; }

private:
    const core::StringTable& m_strings;
    const records::CSoftwareDownload& m_record;
    const core::MessageLoop& m_loop;
    records::DownloadRate m_rate;
    std::string m_status;
    std::string m_rateText;
    int m_percent = 0;
    End m_end = End::Running;
};

// The activation dialog's Activate button works when the unit holds an inactive image and the user
// has full control.
bool activationAllowed(const records::CSoftwareActivation& record, bool fullControl);

}  // namespace orvento::app

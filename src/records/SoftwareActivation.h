#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "core/StringTable.h"
#include "core/WindowMessages.h"
#include "link/UnitProtocol.h"
#include "records/DataClass.h"

namespace orvento::records {

// The unit's two firmware images (object 12): the names of the active and the inactive one, and
// the request that makes the unit switch to the inactive image. After a successful activation the
// unit restarts on the new image: the record waits 10 seconds on the loop (which goes on serving
// everything else), reads both names again and tells the main frame to treat the unit as newly
// connected (link event 9), so that it checks the unit's software again.
//
// Subscribers hear WM_SW_ACTIVATION_DONE when the names were read and WM_SW_ACTIVATION_DONE + 1
// when an activation ended (wParam 1 success, 0 failure: errorText says why).
class CSoftwareActivation final : public CDataClass {
public:
    static constexpr std::uint8_t kObject = link::kActivationObject;
    static constexpr std::uint32_t kNamesRead = core::WM_SW_ACTIVATION_DONE;
    static constexpr std::uint32_t kActivated = core::WM_SW_ACTIVATION_DONE + 1;
    static constexpr std::uint16_t kActiveImage = 0x0008;
    static constexpr std::uint16_t kInactiveImage = 0x0009;
    static constexpr std::chrono::milliseconds kRestartWait{10'000};

    CSoftwareActivation(const RecordContext& context, const core::StringTable& strings);

    static std::span<const FieldRow> fieldTable();
    std::span<const FieldRow> fields() const override { return fieldTable(); }

    // Sends the activation request for name. False when not connected, while the names are read
    // and for a name a request cannot carry (empty, or over 254 characters); true while an
    // activation is pending (nothing more is sent) and when the request went out.
    bool Activate(const std::string& name);

    bool StartWrite() override;

    const std::string& activeImage() const { return m_activeImage; }
    const std::string& inactiveImage() const { return m_inactiveImage; }
    const std::string& errorText() const { return m_errorText; }
    bool activating() const { return m_activating; }
    // Between a successful activation and the renewed read of the names.
    bool waitingForRestart() const { return m_waitingForRestart; }
    // The result code of the last activation answer.
    std::uint16_t lastResult() const { return m_lastResult; }

    core::LResult onMessage(core::Message& msg) override;

protected:
    bool itemUnavailable(std::uint16_t item) override;
    bool canWrite() const override { return false; }

private:
    static constexpr unsigned kRestartTimer = 1;

    void activationEnded(bool ok);

    const core::StringTable& m_strings;
    std::string m_activeImage;
    std::string m_inactiveImage;
    std::string m_errorText;
    bool m_activating = false;
    bool m_waitingForRestart = false;
    std::uint16_t m_lastResult = 0;
};

}  // namespace orvento::records

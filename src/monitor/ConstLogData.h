#pragma once

#include <cstdint>
#include <string>

#include "core/StringTable.h"
#include "core/WindowMessages.h"
#include "monitor/ConstellationHistory.h"
#include "records/DataClass.h"

namespace orvento::monitor {

// The constellation log's record: reads the unit's position, its serial number and the seven-day
// constellation history, each request sent when the previous answer has come, and tells its
// subscribers with kReadDone (wParam 1 when all three arrived, 0 when the read failed).
//
// Position: 83 12 12 00 00, answered 83 12 13 with the status at 3 and latitude, longitude and
// altitude as in the GPS status answer (9, 13, 17). Serial number: the item read of 0x4006 on the
// unit object, answered with the text at 9..19. History: 83 12 30 00 00, answered 83 12 31.
class CConstLogData final : public records::CDataClass {
public:
    static constexpr std::uint32_t kReadDone = core::WM_CONST_LOG_DATA_DONE;
    static constexpr std::uint16_t kSerialNumberItem = 0x4006;
    static constexpr std::size_t kSerialNumberLength = 11;

    enum class Step { Idle, Position, SerialNumber, History, Done, Failed };

    explicit CConstLogData(const records::RecordContext& context);

    // Clears what was read and sends the position request. False when no unit is connected.
    bool start();
    Step step() const { return m_step; }

    std::int32_t latitude() const { return m_latitude; }
    std::int32_t longitude() const { return m_longitude; }
    std::int32_t altitude() const { return m_altitude; }
    // Latitude, longitude and altitude all 0: the unit gave no position.
    bool positionMissing() const { return m_latitude == 0 && m_longitude == 0 && m_altitude == 0; }
    const std::string& serialNumber() const { return m_serialNumber; }
    const ConstellationHistory& history() const { return m_history; }

    // The log header from what was read, the altitude in the given units.
    LogHeader header(bool metric) const;

    // The three requests.
    static std::unique_ptr<core::LmuMessage> positionRequest();
    static std::unique_ptr<core::LmuMessage> serialNumberRequest();
    static std::unique_ptr<core::LmuMessage> historyRequest();

    core::LResult onMessage(core::Message& msg) override;

private:
    bool takePosition(const core::LmuMessage& answer);
    bool takeSerialNumber(const core::LmuMessage& answer);
    void sendNext(std::unique_ptr<core::LmuMessage> request, Step next);
    void finish(bool ok);

    link::RecordLink* m_link = nullptr;
    Step m_step = Step::Idle;
    std::int32_t m_latitude = 0;
    std::int32_t m_longitude = 0;
    std::int32_t m_altitude = 0;
    std::string m_serialNumber;
    ConstellationHistory m_history;
};

// The log dialog's progress bar: a tick every 10 ms; after every 40 ticks the bar slows down by
// half, so that it keeps moving however long the unit takes, but never reaches its end.
class LogProgress {
public:
    static constexpr int kRange = 50;
    static constexpr int kMaxSteps = 99;
    static constexpr int kTicksPerRound = 40;
    static constexpr std::chrono::milliseconds kTick{10};

    void tick();
    // The bar's position, 0..kRange.
    int position() const { return m_steps < kRange ? m_steps : kRange; }
    int steps() const { return m_steps; }

private:
    int m_count = 0;
    int m_divisor = 1;
    int m_steps = 0;
};

}  // namespace orvento::monitor

// Feeds every parameter record arbitrary read answers: the first byte picks the record, the rest
// is a run of answers to the record's own read requests (value bytes and status chosen by the
// input) and raw messages. Each value read goes through the record's field table into the record;
// afterwards every field is formatted and every written item encoded again, as the command line
// does when it shows and writes back what it read. Any crash, leak or sanitizer report is a
// finding.
//
// Input after the first byte, repeated: a control byte, then a piece (a length byte and that many
// bytes). Control bit 7: the piece is a whole message of its own; otherwise the piece is the value
// of an answer to the item last requested, with status 1 when bit 6 is set, 0 otherwise. Bit 5
// (raw messages aside): the request goes unanswered instead (a failure notice).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "FuzzLinks.h"
#include "core/MessageWindow.h"
#include "core/TestLoop.h"
#include "monitor/ConstLogData.h"
#include "records/ClockTimingData.h"
#include "records/GPSData.h"
#include "records/GSMData.h"
#include "records/LMUType.h"
#include "records/Q1Data.h"
#include "records/RFData.h"
#include "records/RTDCompensationData.h"
#include "records/SystemData.h"
#include "records/UserData.h"
#include "records/VersionData.h"

using namespace orvento;

namespace {

struct Sink : core::MessageWindow {
    using MessageWindow::MessageWindow;
    core::LResult onMessage(core::Message&) override { return 0; }
};

template <class R>
std::unique_ptr<records::CDataClass> make(const records::RecordContext& c) {
    return std::make_unique<R>(c);
}

using Factory = std::unique_ptr<records::CDataClass> (*)(const records::RecordContext&);
constexpr Factory kRecords[] = {
    make<records::CClockTimingData>,
    make<records::CGPSData>,
    make<records::CGSMData>,
    make<records::CLMUType>,
    make<records::CQ1Data>,
    make<records::CRFData>,
    make<records::CRTDCompensationData>,
    make<records::CSystemData>,
    make<records::CUserData>,
    make<records::CVersionData>,
    make<monitor::CConstLogData>,
};

// Shows and re-encodes everything the record holds, as a read followed by a write-back does.
void useValues(const records::CDataClass& record) {
    for (const records::FieldRow& field : record.fields()) {
        if (field.get != nullptr)
            for (std::size_t e = 0; e < field.count; ++e)
                (void)records::formatValue(field, field.get(record, e));
        if (field.writes()) (void)record.encodeItem(field.item);
    }
}

// Starts another read once the last one ended: the log's own sequence, or every item.
void begin(records::CDataClass& record) {
    using Step = monitor::CConstLogData::Step;
    if (auto* log = dynamic_cast<monitor::CConstLogData*>(&record)) {
        if (log->step() == Step::Idle || log->step() == Step::Done || log->step() == Step::Failed)
            log->start();
    } else if (record.state() == records::CDataClass::Idle) {
        record.ReadAll();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    fuzz::Pieces input(std::span(data, size));
    const Factory factory = kRecords[input.byte() % std::size(kRecords)];

    core::TestLoop loop;
    Sink main(loop);
    Sink subscriber(loop);
    fuzz::FuzzRecordLink link;
    auto record = factory({&loop, main.handle(), &link, {}});
    record->Subscribe(subscriber.id());
    record->Register();

    std::uint16_t lastItem = 0;
    std::uint32_t lastIdentifier = 0;
    for (int round = 0; round < 256 && !input.empty(); ++round) {
        begin(*record);
        loop.runUntilIdle();
        for (const auto& request : link.sent) {
            std::uint16_t item = 0;
            if (request->readU16(5, item)) lastItem = item;
            // A failure notice names the request by its type, object and operation.
            if (request->length() >= 3)
                lastIdentifier = std::uint32_t{request->data()[0]} << 16 |
                                 std::uint32_t{request->data()[1]} << 8 | request->data()[2];
        }
        link.sent.clear();

        const std::uint8_t control = input.byte();
        const auto piece = input.piece();
        std::vector<std::uint8_t> message;
        if (control & 0x80) {
            message.assign(piece.begin(), piece.end());
        } else if (control & 0x20) {
            for (core::WindowId window : link.receivers)
                loop.post(window, core::Message(core::WM_LMU_RECEIVED, 0,
                                                static_cast<core::LParam>(lastIdentifier)));
        } else {
            message = {0x84,
                       record->objectId(),
                       0x18,
                       0x01,
                       0x00,
                       static_cast<std::uint8_t>(lastItem >> 8),
                       static_cast<std::uint8_t>(lastItem),
                       static_cast<std::uint8_t>(piece.size() + 4),
                       static_cast<std::uint8_t>((control & 0x40) ? 1 : 0)};
            message.insert(message.end(), piece.begin(), piece.end());
        }
        if (!message.empty())
            for (core::WindowId window : link.receivers)
                fuzz::postAnswer(loop, window, message);
        loop.runUntilIdle();
        useValues(*record);
    }
    record->Unregister();
    return 0;
}

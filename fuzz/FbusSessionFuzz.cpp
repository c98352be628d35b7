// Feeds the FBUS session arbitrary bytes from the unit at arbitrary times while it identifies the
// unit and runs an exchange: the receive parser, reassembly, acknowledgement and retransmission,
// reply matching and the unsolicited queue all see hostile input. Any crash, leak, sanitizer report
// or hang is a finding.
//
// Input layout, repeated: one control byte (low 6 bits: how many bytes follow as one read; high 2
// bits: how far the clock moves first: 0, 10 ms, 400 ms or 2.5 s), then that many bytes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "link/FbusSession.h"

using orvento::link::FbusMessage;
using orvento::link::FbusSession;
using orvento::link::FbusStatus;

namespace {

// Writes everything the session wants written; every write succeeds.
void drain(FbusSession& session, FbusSession::TimePoint now) {
    for (int guard = 0; guard < 64 && session.hasOutput(); ++guard)
        session.written(true, now);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FbusSession session;
    session.open(2);
    FbusSession::TimePoint now{};
    session.startIdentification();
    drain(session, now);

    constexpr std::chrono::milliseconds kSteps[] = {
        std::chrono::milliseconds(0), std::chrono::milliseconds(10), std::chrono::milliseconds(400),
        std::chrono::milliseconds(2500)};
    std::vector<FbusSession::Indication> indications;
    FbusMessage reply;
    FbusStatus status;
    std::size_t at = 0;
    int exchanges = 0;
    while (at < size) {
        const std::uint8_t control = data[at++];
        now += kSteps[control >> 6];
        const std::size_t count = std::min<std::size_t>(control & 0x3F, size - at);
        session.receive(std::span(data + at, count), now);
        at += count;
        session.advance(now);
        drain(session, now);
        session.takeIndications(indications);
        while (session.takeUnsolicited(&reply)) {
        }
        if (session.exchangeOver()) {
            session.finishExchange(&reply, status);
            // The next exchange: a parameter read that waits for its answer.
            if (++exchanges < 8) {
                FbusMessage request;
                const std::uint8_t payload[] = {0x00, 0x01, 0x00, 0x09, 0x17, 0x01, 0x00, 0x00};
                request.assign(0x84, payload);
                if (session.startSend(&request, nullptr, status)) drain(session, now);
            }
        }
    }
    session.cancel(now);
    drain(session, now);
    if (session.exchangeOver()) session.finishExchange(&reply, status);
    session.close();
    return 0;
}

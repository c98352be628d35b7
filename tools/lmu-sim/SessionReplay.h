#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ItemCatalogue.h"
#include "link/SessionRecording.h"

namespace orvento::sim {

// Answers as a recorded unit did. The recording is cut into exchanges: a message to the unit and
// the messages from the unit that answer it (by type, object and the answer operation of the
// protocol table; a refusal too), or, for messages that answer none of the latest requests, that
// followed it up to the next message to the unit. A request is
// answered by the next exchange, in recorded order, whose request has the same bytes; once those
// are used up, the last of them answers again (a view that keeps polling sees the last answer).
// A request the recording never saw is not answered from it: the unit model answers it.
class SessionReplay {
public:
    explicit SessionReplay(const std::vector<link::RecordedMessage>& messages);

    // Reads the recording at path; nothing with error (naming the line) when it cannot be used.
    static std::optional<SessionReplay> load(const std::string& path, std::string& error);

    // The recorded answers to request (may be none: the unit answered nothing), or nothing when
    // the recording holds no such request.
    std::optional<std::vector<Bytes>> answer(std::span<const std::uint8_t> request);

    std::size_t exchanges() const { return m_exchanges.size(); }

private:
    struct Exchange {
        Bytes request;
        std::vector<Bytes> answers;
    };
    struct Uses {
        std::vector<std::size_t> exchanges;  // indices into m_exchanges, in recorded order
        std::size_t next = 0;
    };

    std::vector<Exchange> m_exchanges;
    std::map<Bytes, Uses> m_byRequest;
};

}  // namespace orvento::sim

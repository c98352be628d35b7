#include "SessionReplay.h"

#include <algorithm>

#include "link/UnitProtocol.h"

namespace orvento::sim {

namespace {

// How many of the latest requests an answer may belong to: a program has a few requests in
// flight at most (a poll and the request the view sends on seeing its answer, say).
constexpr std::size_t kRequestsInFlight = 8;

// Whether message is the unit's answer to request: the same type and object, and the answer
// operation of the request's row in the protocol table, or the refusal.
bool answers(const Bytes& message, const Bytes& request) {
    if (message.size() < 3 || request.size() < 3 || message[0] != request[0] ||
        message[1] != request[1])
        return false;
    if (message[2] == link::kRejectedOperation) return true;
    const link::UnitOperation* row = link::requestRow(request[0], request[2]);
    return row != nullptr && row->answer && row->answer->record == message[2];
}

}  // namespace

SessionReplay::SessionReplay(const std::vector<link::RecordedMessage>& messages) {
    for (const link::RecordedMessage& message : messages) {
        if (message.direction == link::Direction::ToUnit) {
            m_exchanges.push_back({message.bytes, {}});
            continue;
        }
        // Whatever the unit said before the first request (a restart indication) has no request
        // to answer and cannot be replayed.
        if (m_exchanges.empty()) continue;
        // An answer goes with the latest request it answers: when a second request went out
        // before the first one's answer came, the answer still belongs to the first. Anything
        // else (an indication) goes with the latest request.
        Exchange* owner = &m_exchanges.back();
        const std::size_t look = std::min(kRequestsInFlight, m_exchanges.size());
        for (std::size_t back = 1; back <= look; ++back) {
            Exchange& candidate = m_exchanges[m_exchanges.size() - back];
            if (answers(message.bytes, candidate.request)) {
                owner = &candidate;
                break;
            }
        }
        owner->answers.push_back(message.bytes);
    }
    for (std::size_t i = 0; i < m_exchanges.size(); ++i)
        m_byRequest[m_exchanges[i].request].exchanges.push_back(i);
}

std::optional<SessionReplay> SessionReplay::load(const std::string& path, std::string& error) {
    std::vector<link::RecordedMessage> messages;
    if (!link::readRecording(path, messages, error)) return std::nullopt;
    SessionReplay replay(messages);
    if (replay.exchanges() == 0) {
        error = path + " holds no message to the unit: there is nothing to answer";
        return std::nullopt;
    }
    return replay;
}

std::optional<std::vector<Bytes>> SessionReplay::answer(std::span<const std::uint8_t> request) {
    const auto it = m_byRequest.find(Bytes(request.begin(), request.end()));
    if (it == m_byRequest.end()) return std::nullopt;
    Uses& uses = it->second;
    const std::size_t index = uses.exchanges[std::min(uses.next, uses.exchanges.size() - 1)];
    if (uses.next < uses.exchanges.size()) ++uses.next;
    return m_exchanges[index].answers;
}

}  // namespace orvento::sim

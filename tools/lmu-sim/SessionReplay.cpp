#include "SessionReplay.h"

#include <algorithm>

namespace orvento::sim {

SessionReplay::SessionReplay(const std::vector<link::RecordedMessage>& messages) {
    for (const link::RecordedMessage& message : messages) {
        if (message.direction == link::Direction::ToUnit) {
            m_exchanges.push_back({message.bytes, {}});
            continue;
        }
        // Whatever the unit said before the first request (a restart indication) has no request
        // to answer and cannot be replayed.
        if (!m_exchanges.empty()) m_exchanges.back().answers.push_back(message.bytes);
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

/*
 * Lists this process's gRPC servers and the peers of one watched server's sockets by paging
 * through channelz's JSON answers. Each answer's text is freed with gpr_free and parsed without
 * exceptions, and a missing or unparsable answer ends the walk. Both loops move the start id past
 * the largest id seen so far and stop when the answer says "end" or a page yields no newer id.
 * peers() reads m_server once, so a concurrent watch() cannot change the server in the middle of a
 * walk.
 */
#include "ConnectionWatch.h"

#include <grpc/grpc.h>
#include <grpc/support/alloc.h>

#include <memory>
#include <nlohmann/json.hpp>

namespace orvento::halde {

namespace {

using Json = nlohmann::json;

// A channelz answer parsed; null when there is none (no such server) or it is not JSON.
Json channelzAnswer(char* text) {
    // Owns the text from the start so that it is freed on every return below, including the null
    // and unparsable ones.
    const std::unique_ptr<char, void (*)(void*)> owned(text, gpr_free);
    if (text == nullptr) return nullptr;
    // The false argument makes malformed text give a discarded value instead of throwing.
    Json answer = Json::parse(text, nullptr, false);
    return answer.is_discarded() ? Json(nullptr) : answer;
}

// An id from channelz's JSON: int64 values come as strings there.
std::optional<std::int64_t> idOf(const Json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    std::int64_t id = 0;
    for (const char c : text) {
        // Checking before multiplying keeps id * 10 + digit within int64 whatever the digit is;
        // signs and other characters are refused. For example "123" gives 1, then 12, then 123.
        if (c < '0' || c > '9' || id > (INT64_MAX - 9) / 10) return std::nullopt;
        id = id * 10 + (c - '0');
    }
    // An empty string is not an id.
    return text.empty() ? std::nullopt : std::optional(id);
}

}  // namespace

std::set<std::int64_t> ConnectionWatch::servers() {
    std::set<std::int64_t> ids;
    std::int64_t start = 0;
    for (;;) {
        const Json answer = channelzAnswer(grpc_channelz_get_servers(start));
        if (!answer.is_object()) break;
        const auto list = answer.find("server");
        if (list == answer.end() || !list->is_array() || list->empty()) break;
        for (const Json& server : *list) {
            if (!server.is_object() || !server.contains("ref")) continue;
            const Json& ref = server["ref"];
            if (!ref.is_object() || !ref.contains("serverId")) continue;
            if (const auto id = idOf(ref["serverId"])) ids.insert(*id);
        }
        // With no id collected there is no place to continue from.
        if (answer.value("end", false) || ids.empty()) break;
        // The set is ordered, so rbegin() is the largest id so far, and the next page starts just
        // after it.
        start = *ids.rbegin() + 1;
    }
    return ids;
}

std::optional<std::vector<std::string>> ConnectionWatch::peers() const {
    const std::int64_t server = m_server;
    if (server == 0) return std::nullopt;
    std::vector<std::string> peers;
    std::int64_t start = 0;
    for (;;) {
        const Json answer = channelzAnswer(grpc_channelz_get_server_sockets(server, start, 1000));
        if (!answer.is_object()) return std::nullopt;
        // Starting at start means that a page with no usable socket id ends the loop through last
        // == start.
        std::int64_t last = start;
        if (const auto list = answer.find("socketRef"); list != answer.end() && list->is_array()) {
            for (const Json& socket : *list) {
                if (!socket.is_object()) continue;
                // "chttp2 ipv4:127.0.0.1:40312": the transport, then the peer.
                const std::string name = socket.value("name", "");
                // When the name has no space, rfind gives npos, npos + 1 wraps to 0, and the whole
                // name is kept.
                peers.push_back(name.substr(name.rfind(' ') + 1));
                if (socket.contains("socketId"))
                    if (const auto id = idOf(socket["socketId"]); id && *id > last) last = *id;
            }
        }
        if (answer.value("end", false) || last == start) break;
        start = last + 1;
    }
    return peers;
}

}  // namespace orvento::halde

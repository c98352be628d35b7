#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "RecordRig.h"

namespace orvento::records::test {

using Note = std::pair<std::uint32_t, core::WParam>;

// "00 00 ... 00": n zero bytes as hex.
inline std::string zeroBytes(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += i == 0 ? "00" : " 00";
    return out;
}

// The words as big-endian hex bytes: "12 34 00 01".
inline std::string wordsHex(std::span<const std::uint16_t> words) {
    std::string out;
    char word[8];
    for (std::uint16_t w : words) {
        std::snprintf(word, sizeof word, "%s%02X %02X", out.empty() ? "" : " ", unsigned{w} >> 8,
                      unsigned{w} & 0xFFu);
        out += word;
    }
    return out;
}

// The text's characters and a NUL as hex.
inline std::string textHex(std::string_view text) {
    std::string out;
    char byte[4];
    for (char c : text) {
        std::snprintf(byte, sizeof byte, "%02X ",
                      static_cast<unsigned>(static_cast<unsigned char>(c)));
        out += byte;
    }
    return out + "00";
}

// One record of type Record on a connected rig, with a subscriber, and the unit's side played by
// the test: read answers built from value bytes, and a unit that acknowledges every request of a
// batch in turn.
template <class Record>
struct ParameterRig : RecordRig {
    ParameterRig() {
        record->Subscribe(subscriber.id());
        record->Register();
    }

    // The unit's answer to a read of item: the value bytes given as hex, then the status.
    void readAnswer(std::uint16_t item, const std::string& valueHex, int status = 0) {
        const auto value = *core::parseHex(valueHex);
        char head[64];
        std::snprintf(head, sizeof head, "84 %02X 18 01 00 %02X %02X %02X %02X",
                      unsigned{Record::kObject}, unsigned{item} >> 8, unsigned{item} & 0xFFu,
                      static_cast<unsigned>(value.size() + 4), static_cast<unsigned>(status));
        answer(value.empty() ? std::string(head) : std::string(head) + " " + valueHex);
    }

    // Plays the unit until the record stops sending: each read is answered with values[item]
    // (status 0), each item write and transaction is acknowledged with status 0. Returns the
    // requests in the order they were sent.
    std::vector<std::string> serve(const std::map<std::uint16_t, std::string>& values = {}) {
        std::vector<std::string> requests;
        loop.runUntilIdle();  // a batch that sent nothing has posted its notification
        for (;;) {
            const std::vector<std::string> batch = sent();
            if (batch.empty()) return requests;
            for (const std::string& request : batch) {
                requests.push_back(request);
                const auto bytes = *core::parseHex(request);
                const auto word = [&](std::size_t at) {
                    return static_cast<std::uint16_t>(bytes.at(at) << 8 | bytes.at(at + 1));
                };
                char ack[32];
                switch (bytes.at(2)) {
                    case 0x17: {
                        const auto it = values.find(word(5));
                        readAnswer(word(5), it == values.end() ? "" : it->second);
                        break;
                    }
                    case 0x05:
                        std::snprintf(ack, sizeof ack, "84 %02X 06 %02X %02X 00",
                                      unsigned{bytes[1]}, unsigned{bytes[3]}, unsigned{bytes[4]});
                        answer(ack);
                        break;
                    case 0x12:
                        std::snprintf(ack, sizeof ack, "84 %02X 13 %02X %02X 00",
                                      unsigned{bytes[1]}, unsigned{bytes[3]}, unsigned{bytes[4]});
                        answer(ack);
                        break;
                    default:
                        return requests;
                }
            }
        }
    }

    // Sends the items the record has queued (without begin and end update) and returns the
    // requests, every one acknowledged.
    std::vector<std::string> writeQueued() {
        if (!record->StartWrite()) return {};
        return serve();
    }

    Subscriber subscriber{loop};
    std::unique_ptr<Record> record = std::make_unique<Record>(context());
};

}  // namespace orvento::records::test

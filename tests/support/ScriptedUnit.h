#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/FbusFrame.h"
#include "link/FbusParser.h"

namespace orvento::link::test {

using Bytes = std::vector<std::uint8_t>;

// A small scripted unit on the master side of a pseudo-terminal: it acknowledges frames (unless
// told not to), joins fragments, answers identification, and hands every other message to a
// script. Everything it reads is recorded for the test to inspect.
class ScriptedUnit final : private FbusParserSink {
public:
    // Answers for one message from the computer; each is sent as a unit message (type + payload).
    using Script = std::function<std::vector<FbusMessage>(const FbusMessage& received)>;

    explicit ScriptedUnit(std::string identText = "LMU test unit 1.0");
    ~ScriptedUnit() override;

    const std::string& device() const { return m_device; }

    void setScript(Script script);
    void setAcknowledge(bool on) { m_acknowledge = on; }
    void setAnswerIdentification(bool on) { m_answerIdent = on; }
    // After sending a scripted answer the unit reads nothing for this long (what the computer
    // writes meanwhile waits in the terminal).
    void setPauseAfterAnswer(std::chrono::milliseconds pause) {
        m_pauseAfterAnswer = static_cast<int>(pause.count());
    }

    // Sends a unit message to the computer (fragmented as needed). extraFlags go into every
    // fragment's sequence byte (for example kSeqNoAck).
    void send(std::uint8_t type, const Bytes& payload, std::uint8_t extraFlags = 0);
    void writeRaw(const Bytes& bytes);
    // Goes away as an unplugged unit does: stops reading and closes its end of the terminal, so
    // that the computer's end sees a hang-up.
    void hangUp();

    // What arrived so far.
    Bytes rawInput() const;
    std::vector<Bytes> dataFrames() const;      // every good non-ack frame, as received
    std::vector<Bytes> ackFrames() const;       // acknowledgements the computer sent
    std::vector<FbusMessage> messages() const;  // joined messages from the computer

    // Waits (real time) until pred holds on the recorded state.
    bool waitFor(const std::function<bool()>& pred,
                 std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

private:
    void readerLoop();
    void frameReceived(const ReceivedFrame& frame) override;

    int m_master = -1;
    int m_slaveKeep = -1;  // keeps the terminal from hanging up between the link's opens
    int m_wake[2] = {-1, -1};
    std::string m_device;
    std::string m_identText;
    std::atomic<bool> m_acknowledge{true};
    std::atomic<bool> m_answerIdent{true};
    std::atomic<int> m_pauseAfterAnswer{0};  // ms

    FbusParser m_parser{*this};
    FbusReassembler m_reassembler;
    SequenceCounter m_sequence;
    std::mutex m_sendMutex;
    std::mutex m_writeMutex;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    Script m_script;
    Bytes m_raw;
    std::vector<Bytes> m_dataFrames;
    std::vector<Bytes> m_acks;
    std::vector<FbusMessage> m_messages;

    std::thread m_reader;
};

}  // namespace orvento::link::test

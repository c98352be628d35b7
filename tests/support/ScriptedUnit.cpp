/*
 * Plays a unit on a pseudo-terminal whose device path the code under test opens. A reader thread
 * records every incoming byte and feeds it to the parser. frameReceived sorts frames into
 * acknowledgements and data frames, acknowledges data frames, and joins them into messages, which
 * it answers with the ident reply or the script's messages. m_mutex guards the recorded state and
 * the script, m_sendMutex keeps one message's frames and sequence numbers together, and
 * m_writeMutex orders writes and the closing of the master.
 */
#include "ScriptedUnit.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace orvento::link::test {

namespace {

// The unit's own two bytes where the computer puts its message prefix.
constexpr std::array<std::uint8_t, kPrefixSize> kUnitPrefix = {0x01, 0x00};

}  // namespace

ScriptedUnit::ScriptedUnit(std::string identText) : m_identText(std::move(identText)) {
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        throw std::runtime_error("no pseudo-terminal");
    m_device = ::ptsname(m_master);
    // Keeping the slave open means the master sees no hang-up while the code under test has the
    // device closed.
    m_slaveKeep = ::open(m_device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Raw mode passes bytes through the terminal unchanged, without echo or line editing.
    termios tio{};
    ::tcgetattr(m_master, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(m_master, TCSANOW, &tio);
    if (::pipe2(m_wake, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    m_reader = std::thread([this] { readerLoop(); });
}

ScriptedUnit::~ScriptedUnit() {
    // The reader thread is stopped before the wake pipe it polls is closed.
    hangUp();
    ::close(m_wake[0]);
    ::close(m_wake[1]);
    ::close(m_slaveKeep);
}

// Any byte on the wake pipe ends readerLoop. The master is closed under the write mutex so that no
// writeRaw call is mid-write. A second call finds no thread to join and m_master already at -1.
void ScriptedUnit::hangUp() {
    if (m_reader.joinable()) {
        const std::uint8_t stop = 1;
        [[maybe_unused]] auto n = ::write(m_wake[1], &stop, 1);
        m_reader.join();
    }
    std::lock_guard lock(m_writeMutex);
    if (m_master >= 0) ::close(m_master);
    m_master = -1;
}

void ScriptedUnit::setScript(Script script) {
    std::lock_guard lock(m_mutex);
    m_script = std::move(script);
}

void ScriptedUnit::writeRaw(const Bytes& bytes) {
    std::lock_guard lock(m_writeMutex);
    std::size_t done = 0;
    // Partial writes are continued; any error other than EINTR or EAGAIN drops the rest, including
    // writes made after hangUp.
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (errno != EINTR && errno != EAGAIN)
            return;
    }
}

void ScriptedUnit::send(std::uint8_t type, const Bytes& payload, std::uint8_t extraFlags) {
    std::lock_guard lock(m_sendMutex);  // the counter and the frames of one message stay together
    Bytes out;
    const std::size_t count = fragmentCount(payload.size());
    for (std::size_t i = 0; i < count; ++i) {
        std::array<std::uint8_t, kMaxSentFrame> data{};
        const std::size_t n = fragmentData(payload, i, extraFlags, kUnitPrefix, data);
        // The last byte of each fragment's data is replaced by m_sequence.next of itself, so the
        // counter advances once per frame.
        data[n - 1] = m_sequence.next(data[n - 1]);
        std::array<std::uint8_t, kMaxSentFrame> frame{};
        const std::size_t length =
            encodeFrame(kAddrComputer, kAddrUnit, type, std::span(data).first(n), frame);
        out.insert(out.end(), frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(length));
    }
    writeRaw(out);
}

void ScriptedUnit::readerLoop() {
    std::array<std::uint8_t, 4096> buffer{};
    pollfd fds[2] = {{m_master, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    for (;;) {
        // Any event on the wake pipe ends the loop, as does a poll error other than EINTR.
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        const ssize_t n = ::read(m_master, buffer.data(), buffer.size());
        if (n <= 0) continue;
        const auto bytes = std::span(buffer).first(static_cast<std::size_t>(n));
        {
            std::lock_guard lock(m_mutex);
            // m_raw is appended before the parser sees the bytes, and waiters are woken only after
            // both.
            m_raw.insert(m_raw.end(), bytes.begin(), bytes.end());
        }
        m_parser.feed(bytes);
        m_changed.notify_all();
    }
}

void ScriptedUnit::frameReceived(const ReceivedFrame& frame) {
    const Bytes raw(frame.raw.begin(), frame.raw.end());
    if (frame.type() == kTypeAck) {
        std::lock_guard lock(m_mutex);
        m_acks.push_back(raw);
        // Acknowledgements are only recorded: they are neither acknowledged nor joined into
        // messages.
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_dataFrames.push_back(raw);
    }
    // Each fragment is acknowledged as it arrives, before reassembly; frames with the kSeqNoAck
    // bit are not acknowledged.
    if (m_acknowledge && (frame.sequence() & kSeqNoAck) == 0) {
        const auto ack = encodeAck(frame.dest(), frame.src(), frame.type(), frame.sequence());
        writeRaw(Bytes(ack.begin(), ack.end()));
    }
    const FbusFrameBuffer* joined = m_reassembler.add(frame);
    if (joined == nullptr) return;
    const FbusMessage message = joined->toMessage();
    Script script;
    {
        std::lock_guard lock(m_mutex);
        m_messages.push_back(message);
        // The script is copied under the lock and called without it, so setScript from another
        // thread cannot change it mid-call.
        script = m_script;
    }
    if (message.type == kTypeIdentRequest && m_answerIdent) {
        // The reply is 0x00 0x03, then the ident text, then a closing zero.
        Bytes text{0x00, 0x03};
        text.insert(text.end(), m_identText.begin(), m_identText.end());
        text.push_back(0);
        send(kTypeIdentReply, text);
        return;
    }
    // The handshake is only acknowledged, as a unit does.
    if (!script || message.type == kTypeHandshake) return;
    const auto answers = script(message);
    for (const FbusMessage& answer : answers)
        send(answer.type, Bytes(answer.bytes().begin(), answer.bytes().end()));
    if (!answers.empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(m_pauseAfterAnswer.load()));
}

Bytes ScriptedUnit::rawInput() const {
    std::lock_guard lock(m_mutex);
    return m_raw;
}

std::vector<Bytes> ScriptedUnit::dataFrames() const {
    std::lock_guard lock(m_mutex);
    return m_dataFrames;
}

std::vector<Bytes> ScriptedUnit::ackFrames() const {
    std::lock_guard lock(m_mutex);
    return m_acks;
}

std::vector<FbusMessage> ScriptedUnit::messages() const {
    std::lock_guard lock(m_mutex);
    return m_messages;
}

// pred runs without the lock; a change notified between pred and wait_for is noticed after at most
// 5 ms.
bool ScriptedUnit::waitFor(const std::function<bool()>& pred,
                           std::chrono::milliseconds timeout) const {
    // pred() reads the recorded state under the lock itself, so wait in short slices.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace orvento::link::test

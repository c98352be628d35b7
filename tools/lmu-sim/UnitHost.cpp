/*
 * Drives one UnitLink from a non-blocking descriptor. Each poll round reads waiting bytes into the
 * inbound pacer, then advance feeds due bytes to the link, passes its output through the outbound
 * pacer into a write buffer, writes what the descriptor takes and saves the state file if the
 * model's change count moved. pollWait merges the link's deadline with the pacers' pending
 * arrivals so the caller wakes when one is due.
 */
#include "UnitHost.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace orvento::sim {

UnitHost::UnitHost(Options options)
    : m_options(std::move(options)),
      m_model(m_options.unit),
      m_faults(m_options.faults, m_options.seed),
      m_inbound(m_options.lineRate),
      m_outbound(m_options.lineRate) {
    // The link gets the host's line rate so its acknowledgement deadlines include the time bytes
    // spend on the paced line.
    UnitLink::Options link = m_options.link;
    link.lineRate = m_options.lineRate;
    m_link = std::make_unique<UnitLink>(m_model, m_faults, link);
}

void UnitHost::setTrace(Sink trace) {
    m_link->setTrace(std::move(trace));
}

void UnitHost::setStateFile(const StateFile* file, Sink onError) {
    m_stateFile = file;
    m_stateError = std::move(onError);
    // The model as it stands counts as saved, so the first poll does not rewrite an unchanged
    // file.
    m_savedChanges = m_model.changeCount();
}

short UnitHost::pollEvents() const {
    return static_cast<short>(POLLIN | (m_writeBuffer.empty() ? 0 : POLLOUT));
}

int UnitHost::pollTimeout(TimePoint now) const {
    const auto wait = pollWait(now);
    if (wait.count() < 0) return -1;
    // Rounded up, so that a wake-up never comes before the deadline and spins.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
}

std::chrono::microseconds UnitHost::pollWait(TimePoint now) const {
    std::optional<TimePoint> next = m_link->nextDeadline();
    // The earliest of the link's deadline and each pacer's release time; none at all means only
    // new input can wake the unit.
    for (const auto& t : {m_inbound.lastArrival(), m_outbound.lastArrival()})
        if (t && (!next || *t < *next)) next = t;
    if (!next) return std::chrono::microseconds(-1);
    if (*next <= now) return std::chrono::microseconds(0);
    const auto wait = std::chrono::ceil<std::chrono::microseconds>(*next - now);
    return std::min<std::chrono::microseconds>(wait, std::chrono::seconds(60));
}

void UnitHost::onPoll(short revents, TimePoint now) {
    if (revents & POLLIN) readAvailable(now);
    advance(now);
}

void UnitHost::readAvailable(TimePoint now) {
    std::array<std::uint8_t, 4096> buffer{};
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer.data(), buffer.size());
        if (n > 0) {
            m_inbound.push(std::span(buffer).first(static_cast<std::size_t>(n)), now);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return;  // nothing more now (EAGAIN), or the other side is not there (EIO)
    }
}

void UnitHost::advance(TimePoint now) {
    const Bytes arrived = m_inbound.pop(now);
    // Bytes whose line time has not elapsed stay in the pacer; with none due, the link still runs
    // its timers.
    if (arrived.empty())
        m_link->advance(now);
    else
        m_link->receive(arrived, now);
    const Bytes out = m_link->takeOutput();
    m_outbound.push(out, now);
    const Bytes onLine = m_outbound.pop(now);
    m_writeBuffer.insert(m_writeBuffer.end(), onLine.begin(), onLine.end());
    flush();
    saveIfChanged();
}

void UnitHost::flush() {
    while (!m_writeBuffer.empty() && m_fd >= 0) {
        const ssize_t n = ::write(m_fd, m_writeBuffer.data(), m_writeBuffer.size());
        if (n > 0) {
            // Drops only what was written, keeping the rest for a later POLLOUT.
            m_writeBuffer.erase(m_writeBuffer.begin(), m_writeBuffer.begin() + n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return;  // the terminal is full: the rest goes when poll says it can
    }
}

void UnitHost::saveIfChanged() {
    if (m_stateFile == nullptr || m_model.changeCount() == m_savedChanges) return;
    // Recorded before saving, so a failing save is reported once per change rather than on every
    // poll.
    m_savedChanges = m_model.changeCount();
    std::string error;
    if (!m_stateFile->save(m_model, error) && m_stateError) m_stateError(error);
}

CommandResult UnitHost::command(std::string_view line, TimePoint now) {
    CommandResult result = runCommand(line, m_model, *m_link, now);
    // Runs the link at once so a command's effects go out and are saved without waiting for the
    // next poll.
    advance(now);
    return result;
}

}  // namespace orvento::sim

/*
 * Carries out the unit's download and activation requests on an in-memory copy of the flash area
 * and a Meta record. Each request is answered with its protocol row's answer header and a
 * big-endian 16-bit result. A phase orders the requests: erase steps lead to Erased, a start
 * initiate to Receiving, segments append only while Receiving, and end or interrupt() return to
 * Idle. Each change of Meta bumps the change count so the host knows to save. With a store file,
 * the area's bytes are rewritten whole when the area is reset and appended as each segment
 * arrives.
 */
#include "SoftwareImages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "link/UnitProtocol.h"
#include "records/SoftwareDownload.h"

namespace orvento::sim {

namespace {

using link::UnitOp;

// The kind word at the start of an initiate request's data, matched in initiate(): start a
// download, erase the area, or ask whether a download can resume.
constexpr std::uint16_t kStart = 0x0000;
constexpr std::uint16_t kErase = 0x0100;
constexpr std::uint16_t kResumeQuery = 0x0200;

// Big-endian readers: bytes 0x01 0x02 give 0x0102. Callers check the span's length before reading
// at the offset.
std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}
std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}
// put16 writes the low 16 bits of v, high byte first; put32 writes four bytes the same way, so
// 0x00012345 appends 00 01 23 45.
void put16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
}
void put32(Bytes& out, std::uint32_t v) {
    put16(out, v >> 16);
    put16(out, v & 0xFFFF);
}

// The header is the row's type, object and answer record byte, then the result. The row's object
// and answer are dereferenced, so op must name a row that has both.
Bytes answerOf(UnitOp op, std::uint16_t result) {
    const link::UnitOperation& row = link::unitOperation(op);
    Bytes out{row.type, *row.object, row.answer->record};
    put16(out, result);
    return out;
}

// A name as the requests carry it: length byte (counting the NUL), the characters, the NUL.
// Nothing when it is malformed or too long to keep.
std::optional<std::string> nameAt(std::span<const std::uint8_t> data, std::size_t at) {
    // Example: at 10 with data[10] = 4 followed by 'a','b','c',0, the data must be exactly 15
    // bytes long and gives "abc". The name must end the data, and a length below 2 refuses an
    // empty name.
    if (data.size() <= at) return std::nullopt;
    const std::size_t length = data[at];
    if (length < 2 || data.size() != at + 1 + length || data.back() != 0) return std::nullopt;
    std::string name(data.begin() + static_cast<std::ptrdiff_t>(at + 1), data.end() - 1);
    // An embedded NUL is refused, so the name compares equal to the stored string only when every
    // character matches.
    if (name.size() > SoftwareImages::kMaxName || name.find('\0') != std::string::npos)
        return std::nullopt;
    return name;
}

}  // namespace

SoftwareImages::SoftwareImages(std::string active, std::string inactive, int eraseSteps)
    : m_eraseSteps(eraseSteps < 1 ? 1 : eraseSteps) {
    m_meta.active = std::move(active);
    m_meta.inactive = std::move(inactive);
}

Bytes SoftwareImages::resultAnswer(std::span<const std::uint8_t> message, std::uint16_t result) {
    // Finds the row whose object and request record match the message; a message of another type,
    // or one shorter than three bytes, gets an empty answer.
    if (message.size() < 3 || message[0] != link::kParameterMessage) return {};
    for (const UnitOp op : {UnitOp::DownloadInitiate, UnitOp::DownloadSegment, UnitOp::DownloadEnd,
                            UnitOp::SoftwareActivation}) {
        const link::UnitOperation& row = link::unitOperation(op);
        if (message[1] == *row.object && message[2] == row.request.record)
            return answerOf(op, result);
    }
    return {};
}

void SoftwareImages::interrupt() {
    // Erased and Idle stay as they are. Meta and the received bytes are untouched, so a later
    // resume query can still find them.
    if (m_phase == Phase::Receiving || m_phase == Phase::Erasing) m_phase = Phase::Idle;
}

SoftwareImages::Answer SoftwareImages::initiate(std::span<const std::uint8_t> data) {
    // kind, size, a word of zeros, then the name (or a zero length byte for the erase).
    if (data.size() < 11) return {answerOf(UnitOp::DownloadInitiate, kParamError)};
    const std::uint16_t kind = u16(data, 0);
    const std::uint32_t size = u32(data, 2);
    if (kind == kErase) {
        // Only the first erase request of a run clears the area; later ones only advance the step.
        // Example with 3 steps: the answers are (33 << 8) | 0xFE, then (66 << 8) | 0xFE, then kOk
        // with the phase set to Erased.
        if (m_phase != Phase::Erasing) {
            clearArea();
            m_phase = Phase::Erasing;
            m_eraseStep = 0;
        }
        if (++m_eraseStep >= m_eraseSteps) {
            m_phase = Phase::Erased;
            return {answerOf(UnitOp::DownloadInitiate, kOk)};
        }
        const auto percent = static_cast<std::uint16_t>(m_eraseStep * 100 / m_eraseSteps);
        return {answerOf(UnitOp::DownloadInitiate,
                         static_cast<std::uint16_t>((percent << 8) | kErasingMark))};
    }
    const auto name = nameAt(data, 10);
    if (!name || (kind != kStart && kind != kResumeQuery))
        return {answerOf(UnitOp::DownloadInitiate, kParamError)};
    // A name equal to the active image's is refused with kExists, for both a resume query and a
    // start.
    if (*name == m_meta.active) return {answerOf(UnitOp::DownloadInitiate, kExists)};

    if (kind == kResumeQuery) {
        Answer a{answerOf(UnitOp::DownloadInitiate, kNotFound)};
        // A different name or size, or an empty area, answers kNotFound and also drops any
        // transfer under way to Idle.
        if (*name != m_meta.name || size != m_meta.size || m_bytes.empty()) {
            m_phase = Phase::Idle;
            return a;
        }
        // Whole segments of even length only: an odd tail is sent again.
        if (!m_meta.complete && m_bytes.size() % 2 != 0) {
            m_bytes.pop_back();
            writeStore();
        }
        // The answer carries the bytes still missing, then the bytes held: size 4000 with 1000
        // held gives 3000 and 1000. When all bytes are held the phase stays Idle, so segments are
        // refused and only end is useful.
        const auto held = static_cast<std::uint32_t>(m_bytes.size());
        a.message = answerOf(UnitOp::DownloadInitiate, kResumable);
        put32(a.message, size - held);
        put32(a.message, held);
        // After a resume the computer numbers its segments from 1.
        m_phase = held < size ? Phase::Receiving : Phase::Idle;
        m_expectedCounter = 1;
        return a;
    }

    // A start is accepted only after a finished erase. The name and size go into meta before any
    // segment arrives, and the store file is emptied.
    if (m_phase != Phase::Erased) return {answerOf(UnitOp::DownloadInitiate, kStateError)};
    if (size == 0 || size > kCapacity) return {answerOf(UnitOp::DownloadInitiate, kParamError)};
    m_meta.name = *name;
    m_meta.size = size;
    m_meta.complete = false;
    m_bytes.clear();
    writeStore();
    changed();
    m_phase = Phase::Receiving;
    m_expectedCounter = 0;
    return {answerOf(UnitOp::DownloadInitiate, kOk)};
}

SoftwareImages::Answer SoftwareImages::segment(std::span<const std::uint8_t> data) {
    // The checks run in order: phase, then header, then length limits (non-zero, at most
    // kMaxSegment, equal to the bytes sent, not past the announced size), then counter and CRC. A
    // refused segment leaves the counter and the bytes unchanged, so the same segment can be sent
    // again.
    if (m_phase != Phase::Receiving) return {answerOf(UnitOp::DownloadSegment, kStateError)};
    if (data.size() < 6) return {answerOf(UnitOp::DownloadSegment, kDataError)};
    const std::uint16_t counter = u16(data, 0);
    const std::uint16_t length = u16(data, 2);
    const std::uint16_t crc = u16(data, 4);
    const auto bytes = data.subspan(6);
    if (length == 0 || length > kMaxSegment || bytes.size() != length ||
        m_bytes.size() + length > m_meta.size)
        return {answerOf(UnitOp::DownloadSegment, kDataError)};
    if (counter != m_expectedCounter || records::crc16(bytes) != crc)
        return {answerOf(UnitOp::DownloadSegment, kTransmissionError)};
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    appendStore(bytes);
    ++m_expectedCounter;
    return {answerOf(UnitOp::DownloadSegment, kOk)};
}

SoftwareImages::Answer SoftwareImages::end(std::span<const std::uint8_t> data) {
    if (data.size() < 3) return {answerOf(UnitOp::DownloadEnd, kParamError)};
    const std::uint16_t crc = u16(data, 0);
    const auto name = nameAt(data, 2);
    if (!name) return {answerOf(UnitOp::DownloadEnd, kParamError)};
    // A name other than the area's, or an erased area, ends a transfer under way but leaves the
    // area as it is.
    if (*name != m_meta.name || m_meta.name.empty()) {
        if (m_phase == Phase::Receiving) m_phase = Phase::Idle;
        return {answerOf(UnitOp::DownloadEnd, kNotFound)};
    }
    m_phase = Phase::Idle;
    if (m_bytes.size() < m_meta.size) {
        // Stopped before the end: what arrived is kept for a resumed download.
        return {answerOf(UnitOp::DownloadEnd, kCancelled)};
    }
    // The CRC covers every byte of the area, not only the last segment.
    if (records::crc16(m_bytes) != crc) {
        // Complete but not the image the computer has: nothing of it can be used.
        clearArea();
        return {answerOf(UnitOp::DownloadEnd, kDataError)};
    }
    // Meta changes only the first time, so repeating end for the same complete image does not bump
    // the change count.
    if (!m_meta.complete || m_meta.inactive != m_meta.name) {
        m_meta.complete = true;
        m_meta.inactive = m_meta.name;
        changed();
    }
    return {answerOf(UnitOp::DownloadEnd, kOk)};
}

SoftwareImages::Answer SoftwareImages::activate(std::span<const std::uint8_t> data) {
    const auto name = nameAt(data, 0);
    if (!name) return {answerOf(UnitOp::SoftwareActivation, kParamError)};
    // Only the inactive name can be activated. The swap keeps both names, so a second activation
    // swaps them back; the answer asks for a restart after delivery.
    if (*name != m_meta.inactive || m_meta.inactive.empty())
        return {answerOf(UnitOp::SoftwareActivation, kNotFound)};
    std::swap(m_meta.active, m_meta.inactive);
    changed();
    return {answerOf(UnitOp::SoftwareActivation, kOk), true};
}

void SoftwareImages::clearArea() {
    // The area is the inactive image's flash: erasing it takes that image.
    m_meta.inactive.clear();
    m_meta.name.clear();
    m_meta.size = 0;
    m_meta.complete = false;
    m_bytes.clear();
    writeStore();
    changed();
}

bool SoftwareImages::restore(const Meta& meta, const std::string& storeFile, std::string& error) {
    Bytes bytes;
    // A store file that cannot be opened leaves the area empty.
    if (std::ifstream in(storeFile, std::ios::binary); in) {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else if (!meta.name.empty()) {
        bytes.clear();  // the image's bytes are gone: the image has to come again
    }
    m_meta = meta;
    // Bytes past meta.size are cut off. A complete image left short loses its complete mark, and,
    // if it was the inactive image, its inactive name too, so it can no longer be activated.
    if (bytes.size() > m_meta.size) bytes.resize(m_meta.size);
    if (m_meta.complete && bytes.size() != m_meta.size) {
        m_meta.complete = false;
        if (m_meta.inactive == m_meta.name) m_meta.inactive.clear();
    }
    m_bytes = std::move(bytes);
    m_phase = Phase::Idle;
    // The trimmed bytes are written back at once, so the file and memory agree from here on.
    return attachStore(storeFile, error);
}

bool SoftwareImages::attachStore(const std::string& storeFile, std::string& error) {
    m_store = storeFile;
    // Opened with "wb", the file is emptied and then filled with m_bytes. On failure the store
    // path is cleared, so writeStore() and appendStore() do nothing from then on.
    std::FILE* f = std::fopen(m_store.c_str(), "wb");
    if (f == nullptr) {
        error = "cannot write " + m_store + ": " + std::strerror(errno);
        m_store.clear();
        return false;
    }
    const bool ok =
        m_bytes.empty() || std::fwrite(m_bytes.data(), 1, m_bytes.size(), f) == m_bytes.size();
    if (std::fclose(f) != 0 || !ok) {
        error = "cannot write " + m_store;
        m_store.clear();
        return false;
    }
    return true;
}

void SoftwareImages::writeStore() {
    if (m_store.empty()) return;
    // Rewrites the whole file from m_bytes; after clearArea() it is left empty.
    if (std::FILE* f = std::fopen(m_store.c_str(), "wb")) {
        if (!m_bytes.empty()) std::fwrite(m_bytes.data(), 1, m_bytes.size(), f);
        std::fclose(f);
    }
}

void SoftwareImages::appendStore(std::span<const std::uint8_t> bytes) {
    if (m_store.empty()) return;
    // Appended and closed at once: a simulator killed later keeps every segment it answered.
    if (std::FILE* f = std::fopen(m_store.c_str(), "ab")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

}  // namespace orvento::sim

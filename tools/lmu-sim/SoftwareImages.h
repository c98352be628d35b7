#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "ItemCatalogue.h"

namespace orvento::sim {

// The unit's two firmware images and the flash area that takes a new one: the active image's
// name, the inactive image's name, and the area's content (the image being or last downloaded).
//
// Download: a resume query finds a partly received image of the same name and size and offers to
// go on at an even byte count (or, when it is all there, only to end); otherwise the area is
// erased in steps (each erase request answers the progress in the result's high byte and 0xFE in
// the low byte until the erase is done), initiated with name and size, and filled segment by
// segment (counter in order from 0, or from 1 after a resume; length and CRC checked). The end
// request checks the image's CRC: the image then becomes the inactive one. An end request before
// the image is complete cancels the transfer but keeps what arrived, so that the next download
// resumes. Activation swaps the active and inactive names and has the unit restart.
//
// With a store file the area's bytes are kept there as they arrive (a file of the received bytes,
// appended segment by segment), so that a simulator killed half-way resumes after a restart.
class SoftwareImages {
public:
    static constexpr std::uint16_t kOk = 0;
    static constexpr std::uint16_t kParamError = 2;
    static constexpr std::uint16_t kExists = 3;
    static constexpr std::uint16_t kTransmissionError = 5;
    static constexpr std::uint16_t kNotFound = 6;
    static constexpr std::uint16_t kResumable = 7;
    static constexpr std::uint16_t kStateError = 8;
    static constexpr std::uint16_t kDataError = 10;
    static constexpr std::uint16_t kCancelled = 11;
    static constexpr std::uint8_t kErasingMark = 0xFE;
    static constexpr std::uint32_t kCapacity = 16u << 20;  // bytes the area holds
    static constexpr std::size_t kMaxSegment = 256;
    static constexpr std::size_t kMaxName = 64;

    // What a state file keeps besides the area's bytes.
    struct Meta {
        std::string active;
        std::string inactive;
        std::string name;  // of the image in the area; empty when the area is erased
        std::uint32_t size = 0;
        bool complete = false;
    };

    struct Answer {
        Bytes message;
        bool restart = false;  // after the answer is delivered
    };

    SoftwareImages(std::string active, std::string inactive, int eraseSteps = 3);

    // Requests of object 0x0B and 0x0C by their data (after the operation byte).
    Answer initiate(std::span<const std::uint8_t> data);
    Answer segment(std::span<const std::uint8_t> data);
    Answer end(std::span<const std::uint8_t> data);
    Answer activate(std::span<const std::uint8_t> data);
    // An answer of the request in message (type, object, operation, data) with this result,
    // instead of carrying it out; empty when message is no download or activation request.
    static Bytes resultAnswer(std::span<const std::uint8_t> message, std::uint16_t result);

    // The unit restarted or the link was opened anew: a transfer in progress stops (what arrived
    // stays), an erase under way must be asked for again.
    void interrupt();

    const std::string& active() const { return m_meta.active; }
    const std::string& inactive() const { return m_meta.inactive; }
    const Meta& meta() const { return m_meta; }
    const Bytes& areaBytes() const { return m_bytes; }
    // Counts changes of meta(), so that a host knows when to save.
    std::uint64_t changeCount() const { return m_changes; }

    // Takes a saved state: meta and the area's bytes from the store file (which is used from
    // then on). False with error when the file cannot be used.
    bool restore(const Meta& meta, const std::string& storeFile, std::string& error);
    // Keeps the area's bytes in storeFile from now on (written at once).
    bool attachStore(const std::string& storeFile, std::string& error);

private:
    enum class Phase { Idle, Erasing, Erased, Receiving };

    void changed() { ++m_changes; }
    void clearArea();
    void writeStore();
    void appendStore(std::span<const std::uint8_t> bytes);

    Meta m_meta;
    Bytes m_bytes;
    Phase m_phase = Phase::Idle;
    int m_eraseSteps = 3;
    int m_eraseStep = 0;
    std::uint16_t m_expectedCounter = 0;
    std::uint64_t m_changes = 0;
    std::string m_store;
};

}  // namespace orvento::sim

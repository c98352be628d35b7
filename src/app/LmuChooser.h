#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvento::app {

// Asks the user which LMU of a work order to commission ("Select LMU for Commissioning").
class LmuChooser {
public:
    virtual ~LmuChooser() = default;
    // distNames in document order, UTF-8. The index chosen; Cancel keeps the first (0).
    virtual std::size_t chooseLmu(const std::vector<std::string>& distNames) = 0;
};

// Shows how far a work order has been read while it is parsed; exists for one open.
class ReadingProgress {
public:
    virtual ~ReadingProgress() = default;
    // Bytes read so far of total (0 when unknown). False when the user cancelled.
    virtual bool advance(std::uint64_t done, std::uint64_t total) = 0;
};

// Creates the progress display for one open; may return nullptr (nothing shown).
using ReadingProgressFactory = std::function<std::unique_ptr<ReadingProgress>()>;

}  // namespace orvento::app

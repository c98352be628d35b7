// Session recordings a support engineer is sent: any content is refused with a reason or read, and
// what is read writes back as the same lines.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/SessionRecording.h"

using namespace orvento::link;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<RecordedMessage> messages;
    std::string error;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!parseRecording(text, messages, error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    std::string written(kRecordingHeader);
    written += '\n';
    for (const RecordedMessage& m : messages)
        written += recordedLine(m) + '\n';
    std::vector<RecordedMessage> again;
    if (!parseRecording(written, again, error) || again != messages) __builtin_trap();
    return 0;
}

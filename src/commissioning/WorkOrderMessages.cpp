/*
 * Turns a failed work-order load or a missing parameter into the ordered user messages, each
 * looked up in the string table. Every non-empty list ends with the general read-error text,
 * except the lone out-of-memory message.
 */
#include "commissioning/WorkOrderMessages.h"

namespace orvento::commissioning {

namespace {

// Maps the three parse-phase failures to their message ids; any other failure gives 0.
std::uint32_t phaseMessage(LoadFailure failure) {
    switch (failure) {
        case LoadFailure::CreateFailed:
            return core::strings::kXmlParserFailed;
        case LoadFailure::ParseFailed:
            return core::strings::kWorkOrderParseFailed;
        case LoadFailure::NoLmu:
            return core::strings::kWorkOrderNoLmu;
        default:
            return 0;
    }
}

}  // namespace

std::vector<std::string> loadFailureMessages(const LoadResult& result,
                                             const core::StringTable& strings) {
    switch (result.failure) {
        case LoadFailure::None:
        case LoadFailure::Cancelled:
            return {};
        case LoadFailure::OutOfMemory:
            return {strings.text(core::strings::kWorkOrderOutOfMemory)};
        default:
            break;
    }
    std::string phase = strings.text(phaseMessage(result.failure));
    if (!result.detail.empty()) phase += "\n\n" + result.detail;
    return {phase, strings.text(core::strings::kWorkOrderReadError)};
}

std::vector<std::string> readFailureMessages(const std::string& missing,
                                             const core::StringTable& strings) {
    std::string text;
    if (missing == "lmuDefaultNeighbourList") {
        text = strings.text(core::strings::kWorkOrderMissingNeighbours);
    } else {
        text = strings.text(core::strings::kWorkOrderMissingParameter);
        // Only the first "%s" is replaced; a text without one is kept as it is.
        if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, missing);
    }
    return {text, strings.text(core::strings::kWorkOrderReadError)};
}

}  // namespace orvento::commissioning

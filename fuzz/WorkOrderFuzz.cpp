// libFuzzer target for the work-order reader: any bytes as a work order, read in small chunks,
// the last LMU chosen and every value read.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "commissioning/WorkOrderData.h"
#include "commissioning/WorkOrderDoc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvento::commissioning;
    CWorkOrderDoc doc;
    CWorkOrderDoc::LoadOptions options;
    options.pick = [](const std::vector<std::string>& names) -> std::optional<std::size_t> {
        return names.size() - 1;
    };
    options.chunkSize = 4096;
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    if (doc.loadBuffer(content, "fuzz.xml", options)) {
        CWorkOrderData record;
        ReadAll(doc, record);
    }
    return 0;
}

#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _xmlDoc;
struct _xmlNode;
struct _xmlXPathContext;

namespace orvento::commissioning {

using XmlNode = struct _xmlNode;

// Picks one LMU of several by its distinguished name (texts in the work order's code page, in
// document order): its index, or nullopt to stop the load (Load then gives Cancelled).
using LmuPicker = std::function<std::optional<std::size_t>(const std::vector<std::string>&)>;
// Told the bytes read so far and the file's size between chunks; false cancels the load.
using ReadProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// Why a load failed. Each failure has its message in the string table (see failureText).
enum class LoadFailure {
    None,
    CreateFailed,  // the parser could not be set up
    ParseFailed,   // the file is missing, unreadable or not well-formed XML
    NoLmu,         // no LMU, an LMU without distName, or the selection failed
    OutOfMemory,
    Cancelled,  // by the progress callback or the picker: no message
};

struct LoadResult {
    LoadFailure failure = LoadFailure::None;
    std::string detail;  // what the parser or the selection found, for a second line; may be empty
    explicit operator bool() const { return failure == LoadFailure::None; }
};

// The work-order file reader: the plan reduced to its LMUs while it is parsed, one LMU chosen and
// the others removed, and the chosen LMU's parameters read by name. The document is kept for the
// commissioning report, which is written into it.
class CWorkOrderDoc {
public:
    CWorkOrderDoc();
    ~CWorkOrderDoc();
    CWorkOrderDoc(const CWorkOrderDoc&) = delete;
    CWorkOrderDoc& operator=(const CWorkOrderDoc&) = delete;

    struct LoadOptions {
        LmuPicker pick;         // empty: the first LMU
        ReadProgress progress;  // may be empty
        std::size_t chunkSize = 256 * 1024;
    };

    // Parses the file in chunks, keeps its LMUs, chooses one (the only one, or the picker's
    // choice) and removes the others. Whatever was loaded before is discarded first. No external
    // entity or DTD is loaded and the network is never used.
    LoadResult Load(const std::filesystem::path& path, const LoadOptions& options);
    // The same for a document in memory (name is used in messages only).
    LoadResult loadBuffer(std::string_view content, const std::string& name,
                          const LoadOptions& options);

    bool loaded() const { return m_lmu != nullptr; }
    // The distinguished names of every LMU the file held, in document order (also after the picker
    // stopped the load), and the chosen one's index.
    const std::vector<std::string>& distNames() const { return m_distNames; }
    std::size_t chosenIndex() const { return m_chosen; }

    // A parameter of the chosen LMU (or below context): the first `p` element named so, searched
    // among all descendants in document order. False when there is none.
    bool getInteger(std::string_view name, std::int32_t& value,
                    const XmlNode* context = nullptr) const;
    bool getReal(std::string_view name, double& value, const XmlNode* context = nullptr) const;
    // The text in the 8-bit code page (see ValueText.h).
    bool getText(std::string_view name, std::string& value, const XmlNode* context = nullptr) const;

    // The default neighbour list: two words per item, the BCCH number and the BSIC (NCC × 8 +
    // BCC). False when the list or a parameter of an item is missing (the words of the items read
    // before stay). A list without items gives true and no words.
    bool ReadNeighbourChannels(std::vector<std::uint16_t>& words) const;
    // Five words per item: CellID, latitude and longitude (10^-7 degree, truncated toward zero),
    // altitude (m) and RTD compensation delay (ns).
    bool ReadNeighbourPositions(std::vector<std::int32_t>& words) const;

    // The document and the chosen LMU element, for the report; nullptr when nothing is loaded.
    _xmlDoc* document() const { return m_doc.get(); }
    XmlNode* lmuElement() const { return m_lmu; }

private:
    struct DocFree {
        void operator()(_xmlDoc* doc) const;
    };
    struct XPathFree {
        void operator()(_xmlXPathContext* context) const;
    };
    using ChunkReader = std::function<std::size_t(char* buffer, std::size_t size, bool& failed)>;

    void clear();
    // Discards what a failed load left.
    void dropAfter(const LoadResult& failed);
    LoadResult parse(const ChunkReader& read, std::uint64_t total, const std::string& name,
                     const LoadOptions& options);
    LoadResult select(const LmuPicker& pick);
    // The first node below context (the LMU when null) that the expression selects.
    XmlNode* first(const std::string& expression, const XmlNode* context) const;
    bool parameterText(std::string_view name, std::string& utf8, const XmlNode* context) const;
    // The items of the default neighbour list; nullopt when there is no list.
    std::optional<std::vector<XmlNode*>> neighbourItems() const;

    std::unique_ptr<_xmlDoc, DocFree> m_doc;
    std::unique_ptr<_xmlXPathContext, XPathFree> m_xpath;
    XmlNode* m_lmu = nullptr;
    std::vector<std::string> m_distNames;
    std::size_t m_chosen = 0;
};

}  // namespace orvento::commissioning

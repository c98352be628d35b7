/*
 * Loads a work-order XML plan and reads one LMU's parameters from it. Load or loadBuffer first
 * clears earlier state, then feeds the bytes in chunks to a libxml2 push parser with the LMU
 * filter installed. Next, select finds every managedObject of class LMU, records their distNames,
 * keeps the picker's choice and frees the others. The kept document, its XPath context and the
 * chosen element then serve each parameter read, which evaluates a relative XPath expression from
 * the LMU or from a neighbour-list item.
 */
#include "commissioning/WorkOrderDoc.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>
#include <unordered_set>

#include "commissioning/LMUSAXContentHandler.h"
#include "commissioning/ValueText.h"

namespace orvento::commissioning {

namespace {

const xmlChar* xml(const char* s) {
    return reinterpret_cast<const xmlChar*>(s);
}
const char* text(const xmlChar* s) {
    return reinterpret_cast<const char*>(s);
}

// The parser never loads an external DTD or entity and never reaches the network; entities are
// not substituted, so a reference to an external one stays a reference. The tree keeps its own
// copies of names and short texts instead of putting them into the parser's dictionary: the
// dictionary then holds little more than the plan's element and attribute names, and every name
// the parser looks up in the (mostly dropped) plan is found quicker.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_BIG_LINES | XML_PARSE_NODICT;

constexpr char kNeighbourList[] = "lmuDefaultNeighbourList";

// Frees the context together with any document it still owns. On success, parse hands the document
// to m_doc and nulls myDoc first, so the document is freed here only on the failure paths.
struct ContextFree {
    void operator()(xmlParserCtxt* ctxt) const {
        if (ctxt == nullptr) return;
        if (ctxt->myDoc != nullptr) xmlFreeDoc(ctxt->myDoc);
        ctxt->myDoc = nullptr;
        xmlFreeParserCtxt(ctxt);
    }
};

struct NodeSetFree {
    void operator()(xmlXPathObject* object) const { xmlXPathFreeObject(object); }
};
using XPathResult = std::unique_ptr<xmlXPathObject, NodeSetFree>;

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Compares the local name only, so an element in a namespace matches too.
bool isElement(const xmlNode* node, const char* localName) {
    return node->type == XML_ELEMENT_NODE && std::strcmp(text(node->name), localName) == 0;
}

bool isAncestor(const xmlNode* ancestor, const xmlNode* node) {
    for (const xmlNode* n = node->parent; n != nullptr; n = n->parent)
        if (n == ancestor) return true;
    return false;
}

// Element names are matched by local name, as the filter matches them, so that a plan in a
// default namespace reads the same.
std::string parameterPath(std::string_view name) {
    return ".//*[local-name() = \"p\"][@name = \"" + std::string(name) + "\"]";
}

}  // namespace

void CWorkOrderDoc::DocFree::operator()(_xmlDoc* doc) const {
    xmlFreeDoc(doc);
}
void CWorkOrderDoc::XPathFree::operator()(_xmlXPathContext* context) const {
    xmlXPathFreeContext(context);
}

CWorkOrderDoc::CWorkOrderDoc() = default;
CWorkOrderDoc::~CWorkOrderDoc() = default;

// The XPath context, which refers to the document, is released before the document. A null m_lmu
// makes loaded() false.
void CWorkOrderDoc::clear() {
    m_lmu = nullptr;
    m_xpath.reset();
    m_doc.reset();
    m_distNames.clear();
    m_chosen = 0;
}

void CWorkOrderDoc::dropAfter(const LoadResult& failed) {
    std::vector<std::string> names = std::move(m_distNames);
    clear();
    // The picker stopped the load: the names it was offered stay, for a list.
    if (failed.failure == LoadFailure::Cancelled) m_distNames = std::move(names);
}

LoadResult CWorkOrderDoc::Load(const std::filesystem::path& path, const LoadOptions& options) {
    clear();
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        // errno is read right after fopen, before another call can change it. A file that cannot
        // be opened counts as a parse failure.
        const std::error_code error(errno, std::generic_category());
        return {LoadFailure::ParseFailed, path.string() + ": " + error.message()};
    }
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(path, sizeError);
    // A short read is an error only when ferror says so. Otherwise it is the end of the file,
    // which parse takes as the last chunk. When file_size fails, progress is told a total of 0.
    const auto read = [&](char* buffer, std::size_t capacity, bool& failed) {
        const std::size_t n = std::fread(buffer, 1, capacity, file.get());
        failed = n < capacity && std::ferror(file.get()) != 0;
        return n;
    };
    LoadResult result = parse(read, sizeError ? 0 : size, path.string(), options);
    if (result) result = select(options.pick);
    if (!result) dropAfter(result);
    return result;
}

LoadResult CWorkOrderDoc::loadBuffer(std::string_view content, const std::string& name,
                                     const LoadOptions& options) {
    clear();
    std::size_t at = 0;
    // Copies the next slice of content. Because at never passes content.size(), the subtraction
    // cannot wrap, and this reader never reports a failure.
    const auto read = [&](char* buffer, std::size_t capacity, bool& failed) {
        failed = false;
        const std::size_t n = std::min(capacity, content.size() - at);
        std::memcpy(buffer, content.data() + at, n);
        at += n;
        return n;
    };
    LoadResult result = parse(read, content.size(), name, options);
    if (result) result = select(options.pick);
    if (!result) dropAfter(result);
    return result;
}

LoadResult CWorkOrderDoc::parse(const ChunkReader& read, std::uint64_t total,
                                const std::string& name, const LoadOptions& options) {
    constexpr std::size_t kLargestChunk = 64u << 20;  // what the parser takes in one call, at most
    // The chunk size is held between 64 bytes and 64 MiB; the default of 256 KiB passes through
    // unchanged.
    const std::size_t chunkSize = std::clamp<std::size_t>(options.chunkSize, 64, kLargestChunk);
    std::vector<char> buffer(chunkSize);
    bool readFailed = false;
    // The first chunk is read before the parser exists, so an unreadable file fails without one
    // being created.
    std::size_t n = read(buffer.data(), buffer.size(), readFailed);
    if (readFailed) return {LoadFailure::ParseFailed, name + ": the file cannot be read"};

    // The parser starts with the builder's handlers and the options; the filter then goes in
    // front of the handlers the options left.
    std::unique_ptr<xmlParserCtxt, ContextFree> ctxt(
        xmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, name.c_str()));
    if (!ctxt || ctxt->sax == nullptr) return {LoadFailure::CreateFailed, {}};
    xmlCtxtUseOptions(ctxt.get(), kParseOptions);
    LMUSAXContentHandler filter;
    filter.install(*ctxt);

    std::uint64_t done = 0;
    bool cancelled = false;
    while (true) {
        // A chunk shorter than the buffer ends the input. A 512 KiB file read in 256 KiB chunks
        // gives 256 KiB, 256 KiB and then 0 bytes, and that empty third call is the terminating
        // one.
        const bool last = n < buffer.size();
        const int status =
            xmlParseChunk(ctxt.get(), buffer.data(), static_cast<int>(n), last ? 1 : 0);
        done += n;
        // Stops on an error status, or when the parser has switched its SAX callbacks off, before
        // any further read.
        if (status != 0 || ctxt->disableSAX != 0 || last) break;
        // Progress is asked only between chunks, never after the last one. Returning false stops
        // the load without reading more.
        if (options.progress && !options.progress(done, total)) {
            cancelled = true;
            break;
        }
        n = read(buffer.data(), buffer.size(), readFailed);
        if (readFailed) return {LoadFailure::ParseFailed, name + ": the file cannot be read"};
    }
    ctxt->_private = nullptr;
    // The checks run in this order: cancel, then the filter's memory failure, then any parse
    // error. A parse error's message prefers the filter's first error, and an input with no bytes
    // is reported as empty.
    if (cancelled) return {LoadFailure::Cancelled, {}};
    if (filter.outOfMemory()) return {LoadFailure::OutOfMemory, filter.firstError()};
    if (!ctxt->wellFormed || ctxt->myDoc == nullptr || !filter.firstError().empty()) {
        std::string detail = filter.firstError();
        if (detail.empty()) detail = done == 0 ? "the file is empty" : "not well-formed XML";
        return {LoadFailure::ParseFailed, detail};
    }
    if (options.progress) options.progress(done, total);
    m_doc.reset(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    return {};
}

LoadResult CWorkOrderDoc::select(const LmuPicker& pick) {
    m_xpath.reset(xmlXPathNewContext(m_doc.get()));
    if (!m_xpath) return {LoadFailure::OutOfMemory, {}};
    XPathResult found(xmlXPathNodeEval(
        reinterpret_cast<xmlNode*>(m_doc.get()),
        xml(".//*[local-name() = \"managedObject\"][@class = \"LMU\"]"), m_xpath.get()));
    // An XPath failure and an empty node set both mean no LMU; only the empty set gets a message.
    if (!found || found->type != XPATH_NODESET) return {LoadFailure::NoLmu, {}};
    const xmlNodeSet* set = found->nodesetval;
    const int count = set != nullptr ? set->nodeNr : 0;
    if (count == 0) return {LoadFailure::NoLmu, "the file holds no managedObject of class LMU"};

    std::vector<xmlNode*> lmus(set->nodeTab, set->nodeTab + count);
    // Every LMU must carry a distName. The first one without it fails the load with its line
    // number, and the names collected so far are dropped.
    for (xmlNode* lmu : lmus) {
        xmlChar* distName = xmlGetNoNsProp(lmu, xml("distName"));
        if (distName == nullptr)
            return {LoadFailure::NoLmu, "line " + std::to_string(xmlGetLineNo(lmu)) +
                                            ": an LMU has no distName attribute"};
        m_distNames.push_back(toCodePage(text(distName)));
        xmlFree(distName);
    }
    std::size_t chosen = 0;
    // The picker is asked only when there are at least two LMUs and a picker is set; otherwise the
    // first LMU in document order is kept. An index past the end fails the load.
    if (lmus.size() > 1 && pick) {
        const std::optional<std::size_t> picked = pick(m_distNames);
        if (!picked) return {LoadFailure::Cancelled, {}};
        if (*picked >= lmus.size()) return {LoadFailure::NoLmu, "no LMU was chosen"};
        chosen = *picked;
    }

    // The other LMUs are taken out: all unlinked first, then freed. One that holds the chosen
    // LMU stays (the chosen one would go with it), one inside another that goes goes with it.
    xmlNode* keep = lmus[chosen];
    std::vector<xmlNode*> removed;
    std::unordered_set<const xmlNode*> going;
    // Node sets come in document order, so an ancestor is marked as going before any LMU inside
    // it. Only the outermost going LMUs are listed. With A holding B and C kept, A is removed and
    // B goes with it, so no node is freed twice.
    for (xmlNode* lmu : lmus) {
        if (lmu == keep || isAncestor(lmu, keep)) continue;
        going.insert(lmu);
        bool inside = false;
        for (const xmlNode* n = lmu->parent; n != nullptr && !inside; n = n->parent)
            inside = going.contains(n);
        if (!inside) removed.push_back(lmu);
    }
    // xmlFreeNode does not unlink, so each node is detached from the tree before any is freed.
    for (xmlNode* r : removed)
        xmlUnlinkNode(r);
    for (xmlNode* r : removed)
        xmlFreeNode(r);
    m_lmu = keep;
    m_chosen = chosen;
    return {};
}

// Returns nullptr before a load. The expression runs from context, or from the chosen LMU when
// context is null, and the first node of the result is the first in document order.
XmlNode* CWorkOrderDoc::first(const std::string& expression, const XmlNode* context) const {
    if (m_lmu == nullptr) return nullptr;
    auto* node = const_cast<xmlNode*>(context != nullptr ? context : m_lmu);
    XPathResult found(xmlXPathNodeEval(node, xml(expression.c_str()), m_xpath.get()));
    if (!found) throw std::bad_alloc();  // the expressions are fixed: only memory can fail
    if (found->type != XPATH_NODESET || found->nodesetval == nullptr ||
        found->nodesetval->nodeNr == 0)
        return nullptr;
    return found->nodesetval->nodeTab[0];
}

// A name containing a double quote is refused rather than put into the expression. The element's
// whole text content, including that of its descendants, is returned in UTF-8; no content gives an
// empty string.
bool CWorkOrderDoc::parameterText(std::string_view name, std::string& utf8,
                                  const XmlNode* context) const {
    if (name.find('"') != std::string_view::npos) return false;
    const xmlNode* node = first(parameterPath(name), context);
    if (node == nullptr) return false;
    xmlChar* content = xmlNodeGetContent(node);
    utf8 = content != nullptr ? text(content) : "";
    xmlFree(content);
    return true;
}

bool CWorkOrderDoc::getInteger(std::string_view name, std::int32_t& value,
                               const XmlNode* context) const {
    std::string content;
    if (!parameterText(name, content, context)) return false;
    value = integerFromText(content);
    return true;
}

bool CWorkOrderDoc::getReal(std::string_view name, double& value, const XmlNode* context) const {
    std::string content;
    if (!parameterText(name, content, context)) return false;
    value = realFromText(content);
    return true;
}

bool CWorkOrderDoc::getText(std::string_view name, std::string& value,
                            const XmlNode* context) const {
    std::string content;
    if (!parameterText(name, content, context)) return false;
    value = toCodePage(content);
    return true;
}

// The list is looked up below the chosen LMU. Only its direct item element children count, so text
// and comments between them are skipped. A list with no items gives an empty vector, not nullopt.
std::optional<std::vector<XmlNode*>> CWorkOrderDoc::neighbourItems() const {
    const xmlNode* list = first(
        std::string(".//*[local-name() = \"list\"][@name = \"") + kNeighbourList + "\"]", nullptr);
    if (list == nullptr) return std::nullopt;
    std::vector<XmlNode*> items;
    for (xmlNode* child = list->children; child != nullptr; child = child->next)
        if (isElement(child, "item")) items.push_back(child);
    return items;
}

bool CWorkOrderDoc::ReadNeighbourChannels(std::vector<std::uint16_t>& words) const {
    const auto items = neighbourItems();
    if (!items) return false;
    words.clear();
    for (const xmlNode* item : *items) {
        std::int32_t bcch = 0;
        std::int32_t ncc = 0;
        std::int32_t bcc = 0;
        if (!getInteger("bcchFrequency", bcch, item)) return false;
        // The BCCH word goes in before the BSIC is read, so an item missing NCC or BCC leaves an
        // odd word count. The cast keeps the low 16 bits.
        words.push_back(static_cast<std::uint16_t>(bcch));
        // NCC 3 and BCC 5 give a BSIC of 3 × 8 + 5 = 29.
        if (!getInteger("bsicNCC", ncc, item) || !getInteger("bsicBCC", bcc, item)) return false;
        // Computed unsigned: wraps instead of overflowing for absurd values, then cut to 16 bits.
        words.push_back(static_cast<std::uint16_t>(static_cast<std::uint32_t>(ncc) * 8u +
                                                   static_cast<std::uint32_t>(bcc)));
    }
    return true;
}

bool CWorkOrderDoc::ReadNeighbourPositions(std::vector<std::int32_t>& words) const {
    const auto items = neighbourItems();
    if (!items) return false;
    // Each word is pushed as soon as it is read, so a failure inside an item leaves that item's
    // earlier words behind.
    words.clear();
    for (const xmlNode* item : *items) {
        std::int32_t cellId = 0;
        double latitude = 0.0;
        double longitude = 0.0;
        std::int32_t altitude = 0;
        std::int32_t rtd = 0;
        if (!getInteger("CellID", cellId, item)) return false;
        words.push_back(cellId);
        // Coordinates stay in the file's own units; unlike ReadAll's LMU coordinates, they are not
        // divided into degrees.
        if (!getReal("lmuGSMAntennaLatitude", latitude, item)) return false;
        words.push_back(truncateToInt32(latitude));
        if (!getReal("lmuGSMAntennaLongitude", longitude, item)) return false;
        words.push_back(truncateToInt32(longitude));
        if (!getInteger("lmuGSMAntennaAltitude", altitude, item)) return false;
        words.push_back(altitude);
        if (!getInteger("RTDCompensationDelay", rtd, item)) return false;
        words.push_back(rtd);
    }
    return true;
}

}  // namespace orvento::commissioning

#pragma once

#include <libxml/parser.h>

#include <cstddef>
#include <string>
#include <vector>

namespace orvento::commissioning {

// The filter between the SAX parser and the tree builder while a work order is read: every event is
// passed on to the builder's own handlers except those inside a managed object that is not an LMU,
// so the document that is built holds the whole file minus the other managed objects. A plan of
// hundreds of megabytes thus becomes a document of a few LMUs.
//
// Forwarding starts on. Each `managedObject` (by local name, case-sensitive, prefix ignored)
// remembers the forwarding state around it and turns forwarding on when its `class` is "LMU",
// off otherwise; its end restores the state from before it. An LMU nested in another managed
// object is therefore kept (it hangs from the nearest element that is kept), and a managed object
// nested in an LMU is dropped without losing the LMU's content after it.
//
// Content (elements, text, CDATA, references, comments, processing instructions) is forwarded only
// while forwarding is on; document events always are. External DTDs and entities are never
// resolved. A kept text longer than the builder's limit stops the parse with a clear error instead
// of being cut; dropped text may be of any length.
//
// The parser context's _private points at the filter; the builder's handlers keep the context as
// their data.
class LMUSAXContentHandler {
public:
    // The longest text the builder keeps in one node (libxml2's own limit for a text node).
    static constexpr std::size_t kMaxKeptText = 10'000'000;

    // Takes the handlers in ctxt->sax (the tree builder's, after the parser options are applied)
    // as the ones to forward to, puts the filter in their place and sets ctxt->_private.
    void install(xmlParserCtxt& ctxt);

    bool forwarding() const { return m_forwarding; }
    // The first error of the parse, as a line for the user; empty when none came.
    const std::string& firstError() const { return m_firstError; }
    bool outOfMemory() const { return m_outOfMemory; }

private:
    static LMUSAXContentHandler& of(void* ctx);
    static void setContentHandlers(xmlSAXHandler& sax, bool on);
    void setForwarding(void* ctx, bool on);
    bool isManagedObject(const xmlChar* localName) const;
    bool isLmu(int nbAttributes, const xmlChar** attributes) const;
    // Stops the parse with this reason.
    void fail(void* ctx, std::string reason, bool outOfMemory = false);
    // Counts kept text; false (and the parse stopped) once a text node would exceed the limit.
    bool keepText(void* ctx, int length);

    static void startDocument(void* ctx);
    static void startElementNs(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                               const xmlChar* uri, int nbNamespaces, const xmlChar** namespaces,
                               int nbAttributes, int nbDefaulted, const xmlChar** attributes);
    static void endElementNs(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                             const xmlChar* uri);
    static void characters(void* ctx, const xmlChar* ch, int len);
    static void cdataBlock(void* ctx, const xmlChar* value, int len);
    static void reference(void* ctx, const xmlChar* name);
    static void comment(void* ctx, const xmlChar* value);
    static void processingInstruction(void* ctx, const xmlChar* target, const xmlChar* data);
    static void externalSubset(void* ctx, const xmlChar* name, const xmlChar* externalId,
                               const xmlChar* systemId);
    static xmlParserInputPtr resolveEntity(void* ctx, const xmlChar* publicId,
                                           const xmlChar* systemId);
    static void structuredError(void* ctx, xmlErrorPtr error);

    xmlSAXHandler m_builder{};                 // the tree builder's handlers
    const xmlChar* m_managedObject = nullptr;  // the names in the parser's dictionary
    const xmlChar* m_class = nullptr;
    bool m_forwarding = true;
    std::vector<bool> m_around;  // forwarding state before each open managed object
    std::size_t m_keptText = 0;  // length of the kept text node being built
    std::string m_firstError;
    bool m_outOfMemory = false;
};

}  // namespace orvento::commissioning

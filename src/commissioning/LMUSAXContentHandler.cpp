/*
 * Filters libxml2 SAX2 events between the parser and the tree builder's handlers, which install
 * saves before putting the filter's static callbacks in their place. Each callback finds the
 * filter through the context's _private. Element and content events reach the builder only while
 * m_forwarding is on. Each managedObject start pushes the current state onto m_around and sets
 * forwarding from its class attribute, and its end pops the state back. Errors are recorded once
 * in m_firstError, and failures raised by the filter itself also stop the parser. install must run
 * before parsing begins.
 */
#include "commissioning/LMUSAXContentHandler.h"

#include <libxml/dict.h>

#include <cstring>
#include <new>

namespace orvento::commissioning {

namespace {

// libxml2 hands strings over as unsigned bytes; the C string functions below take char.
const char* text(const xmlChar* s) {
    return reinterpret_cast<const char*>(s);
}

// The parser hands names over as strings of its dictionary, so the names looked for are looked up
// there once and compared by address; the text comparison is the fallback (and cheap: most names
// differ in their first letter).
bool named(const xmlChar* name, const xmlChar* interned, const char* wanted) {
    // A pointer match decides without reading the string. When no dictionary was found, interned
    // is null and never equals a real name, so the text comparison decides.
    if (name == interned) return true;
    return name != nullptr && name[0] == static_cast<unsigned char>(wanted[0]) &&
           std::strcmp(text(name), wanted) == 0;
}

}  // namespace

// SAX2 passes attributes as five pointers each: local name, prefix, URI, value start, value end.
bool LMUSAXContentHandler::isLmu(int nbAttributes, const xmlChar** attributes) const {
    for (int i = 0; i < nbAttributes; ++i) {
        // Attribute i's pointers start at index 5*i; the second attribute's value, for example,
        // runs from attributes[8] up to attributes[9].
        const xmlChar** a = attributes + 5 * i;
        if (a[2] != nullptr || !named(a[0], m_class, "class")) continue;  // in no namespace
        // The value is not null-terminated, so its length comes from the two pointers; exactly
        // "LMU" matches, while "LMUX" (length 4) or "lmu" do not.
        const auto length = static_cast<std::size_t>(a[4] - a[3]);
        // The first class attribute without a namespace decides; a managedObject with none falls
        // through to false and is dropped.
        return length == 3 && std::memcmp(a[3], "LMU", 3) == 0;
    }
    return false;
}

bool LMUSAXContentHandler::isManagedObject(const xmlChar* localName) const {
    return named(localName, m_managedObject, "managedObject");
}

void LMUSAXContentHandler::install(xmlParserCtxt& ctxt) {
    // A copy, taken before the fields below are overwritten, so the builder's own callbacks stay
    // reachable through m_builder.
    m_builder = *ctxt.sax;
    xmlSAXHandler& sax = *ctxt.sax;
    sax.startDocument = &startDocument;
    sax.startElementNs = &startElementNs;
    sax.endElementNs = &endElementNs;
    // Forwarding starts on, so the content handlers start installed.
    setContentHandlers(sax, true);
    sax.externalSubset = &externalSubset;
    sax.resolveEntity = &resolveEntity;
    sax.serror = &structuredError;
    // With serror set, the older message callbacks are cleared so that errors reach the filter
    // only through structuredError.
    sax.error = nullptr;
    sax.warning = nullptr;
    // Every static callback below depends on this through of().
    ctxt._private = this;
    // Without a dictionary both interned pointers stay null and named compares text only.
    if (ctxt.dict != nullptr) {
        m_managedObject =
            xmlDictLookup(ctxt.dict, reinterpret_cast<const xmlChar*>("managedObject"), -1);
        m_class = xmlDictLookup(ctxt.dict, reinterpret_cast<const xmlChar*>("class"), -1);
    }
}

// While content is dropped the parser is given no content handlers at all: it then does not call
// out for each piece of text of the (mostly dropped) plan. The handlers check the flag as well.
void LMUSAXContentHandler::setContentHandlers(xmlSAXHandler& sax, bool on) {
    sax.characters = on ? &characters : nullptr;
    sax.ignorableWhitespace = on ? &characters : nullptr;
    sax.cdataBlock = on ? &cdataBlock : nullptr;
    sax.reference = on ? &reference : nullptr;
    sax.comment = on ? &comment : nullptr;
    sax.processingInstruction = on ? &processingInstruction : nullptr;
}

void LMUSAXContentHandler::setForwarding(void* ctx, bool on) {
    // The handler table is touched only on a real change of state.
    if (m_forwarding == on) return;
    m_forwarding = on;
    if (auto* ctxt = static_cast<xmlParserCtxt*>(ctx); ctxt->sax != nullptr)
        setContentHandlers(*ctxt->sax, on);
}

LMUSAXContentHandler& LMUSAXContentHandler::of(void* ctx) {
    // Precondition: install has set _private on this context.
    return *static_cast<LMUSAXContentHandler*>(static_cast<xmlParserCtxt*>(ctx)->_private);
}

void LMUSAXContentHandler::fail(void* ctx, std::string reason, bool outOfMemory) {
    // Only the first reason is kept; a later failure can still set the out-of-memory flag.
    if (m_firstError.empty()) m_firstError = std::move(reason);
    m_outOfMemory = m_outOfMemory || outOfMemory;
    xmlStopParser(static_cast<xmlParserCtxt*>(ctx));
}

// The count runs across consecutive text and CDATA chunks and is reset by elements, references,
// comments and processing instructions, so it measures one text node: two chunks of 6,000,000
// bytes make 12,000,000, so the second one fails and is not forwarded.
bool LMUSAXContentHandler::keepText(void* ctx, int length) {
    // A negative length counts as zero.
    m_keptText += static_cast<std::size_t>(length > 0 ? length : 0);
    if (m_keptText <= kMaxKeptText) return true;
    const int line = xmlSAX2GetLineNumber(ctx);
    fail(ctx, "line " + std::to_string(line) + ": a text inside the LMU is longer than " +
                  std::to_string(kMaxKeptText) + " bytes");
    return false;
}

void LMUSAXContentHandler::startDocument(void* ctx) {
    LMUSAXContentHandler& self = of(ctx);
    // A new document starts forwarding again, with the content handlers reinstalled, and drops any
    // nesting left from a stopped parse.
    self.setForwarding(ctx, true);
    self.m_around.clear();
    self.m_keptText = 0;
    if (self.m_builder.startDocument != nullptr) self.m_builder.startDocument(ctx);
}

void LMUSAXContentHandler::startElementNs(void* ctx, const xmlChar* localname,
                                          const xmlChar* prefix, const xmlChar* uri,
                                          int nbNamespaces, const xmlChar** namespaces,
                                          int nbAttributes, int nbDefaulted,
                                          const xmlChar** attributes) {
    LMUSAXContentHandler& self = of(ctx);
    // An element ends the text node being counted.
    self.m_keptText = 0;
    if (self.isManagedObject(localname)) {
        // The callback runs inside libxml2's C code, so the allocation failure is turned into a
        // stopped parse instead of an exception leaving the callback.
        try {
            self.m_around.push_back(self.m_forwarding);
        } catch (const std::bad_alloc&) {
            self.fail(ctx, "out of memory", true);
            return;
        }
        // Set before forwarding this start, so an LMU's own start element reaches the builder and
        // a dropped object's start does not.
        self.setForwarding(ctx, self.isLmu(nbAttributes, attributes));
    }
    if (self.m_forwarding && self.m_builder.startElementNs != nullptr)
        self.m_builder.startElementNs(ctx, localname, prefix, uri, nbNamespaces, namespaces,
                                      nbAttributes, nbDefaulted, attributes);
}

void LMUSAXContentHandler::endElementNs(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                                        const xmlChar* uri) {
    LMUSAXContentHandler& self = of(ctx);
    self.m_keptText = 0;
    // Forwarded before the state is restored, so the end goes the same way as the element's start
    // did.
    if (self.m_forwarding && self.m_builder.endElementNs != nullptr)
        self.m_builder.endElementNs(ctx, localname, prefix, uri);
    // Without a recorded start the state is left as it is.
    if (self.isManagedObject(localname) && !self.m_around.empty()) {
        self.setForwarding(ctx, self.m_around.back());
        self.m_around.pop_back();
    }
}

void LMUSAXContentHandler::characters(void* ctx, const xmlChar* ch, int len) {
    LMUSAXContentHandler& self = of(ctx);
    if (!self.m_forwarding || !self.keepText(ctx, len)) return;
    if (self.m_builder.characters != nullptr) self.m_builder.characters(ctx, ch, len);
}

// CDATA adds to the same count as plain text.
void LMUSAXContentHandler::cdataBlock(void* ctx, const xmlChar* value, int len) {
    LMUSAXContentHandler& self = of(ctx);
    if (!self.m_forwarding || !self.keepText(ctx, len)) return;
    if (self.m_builder.cdataBlock != nullptr) self.m_builder.cdataBlock(ctx, value, len);
}

void LMUSAXContentHandler::reference(void* ctx, const xmlChar* name) {
    LMUSAXContentHandler& self = of(ctx);
    // A reference ends the text node being counted, as do comments and processing instructions
    // below.
    self.m_keptText = 0;
    if (self.m_forwarding && self.m_builder.reference != nullptr)
        self.m_builder.reference(ctx, name);
}

void LMUSAXContentHandler::comment(void* ctx, const xmlChar* value) {
    LMUSAXContentHandler& self = of(ctx);
    self.m_keptText = 0;
    if (self.m_forwarding && self.m_builder.comment != nullptr) self.m_builder.comment(ctx, value);
}

void LMUSAXContentHandler::processingInstruction(void* ctx, const xmlChar* target,
                                                 const xmlChar* data) {
    LMUSAXContentHandler& self = of(ctx);
    self.m_keptText = 0;
    if (self.m_forwarding && self.m_builder.processingInstruction != nullptr)
        self.m_builder.processingInstruction(ctx, target, data);
}

// A DOCTYPE's external subset is never read: the plan needs no DTD, and reading one could reach
// the network or the local files.
void LMUSAXContentHandler::externalSubset(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}

// Nor is any external entity: references to one stay unexpanded.
xmlParserInputPtr LMUSAXContentHandler::resolveEntity(void*, const xmlChar*, const xmlChar*) {
    // Returning null hands the parser no input for the entity.
    return nullptr;
}

void LMUSAXContentHandler::structuredError(void* ctx, xmlErrorPtr error) {
    // Warnings, below XML_ERR_ERROR, are ignored; this callback stops nothing itself.
    if (ctx == nullptr || error == nullptr || error->level < XML_ERR_ERROR) return;
    auto* ctxt = static_cast<xmlParserCtxt*>(ctx);
    // An error may come from a context the filter was never installed on.
    if (ctxt->_private == nullptr) return;
    LMUSAXContentHandler& self = of(ctx);
    // Running out of memory is recorded even when a message is already kept.
    if (error->code == XML_ERR_NO_MEMORY) self.m_outOfMemory = true;
    if (!self.m_firstError.empty()) return;
    std::string message = error->message != nullptr ? error->message : "not well-formed";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    self.m_firstError = "line " + std::to_string(error->line) + ": " + message;
}

}  // namespace orvento::commissioning

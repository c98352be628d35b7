#include "commissioning/LMUSAXContentHandler.h"

#include <cstring>
#include <new>

namespace orvento::commissioning {

namespace {

const char* text(const xmlChar* s) {
    return reinterpret_cast<const char*>(s);
}

bool named(const xmlChar* localName, const char* name) {
    return localName != nullptr && std::strcmp(text(localName), name) == 0;
}

// SAX2 passes attributes as five pointers each: local name, prefix, URI, value start, value end.
bool isLmu(int nbAttributes, const xmlChar** attributes) {
    for (int i = 0; i < nbAttributes; ++i) {
        const xmlChar** a = attributes + 5 * i;
        if (a[2] != nullptr || !named(a[0], "class")) continue;  // "class" in no namespace
        const auto length = static_cast<std::size_t>(a[4] - a[3]);
        return length == 3 && std::memcmp(a[3], "LMU", 3) == 0;
    }
    return false;
}

}  // namespace

void LMUSAXContentHandler::install(xmlParserCtxt& ctxt) {
    m_builder = *ctxt.sax;
    xmlSAXHandler& sax = *ctxt.sax;
    sax.startDocument = &startDocument;
    sax.startElementNs = &startElementNs;
    sax.endElementNs = &endElementNs;
    sax.characters = &characters;
    sax.ignorableWhitespace = &characters;
    sax.cdataBlock = &cdataBlock;
    sax.reference = &reference;
    sax.comment = &comment;
    sax.processingInstruction = &processingInstruction;
    sax.externalSubset = &externalSubset;
    sax.resolveEntity = &resolveEntity;
    sax.serror = &structuredError;
    sax.error = nullptr;
    sax.warning = nullptr;
    ctxt._private = this;
}

LMUSAXContentHandler& LMUSAXContentHandler::of(void* ctx) {
    return *static_cast<LMUSAXContentHandler*>(static_cast<xmlParserCtxt*>(ctx)->_private);
}

void LMUSAXContentHandler::fail(void* ctx, std::string reason, bool outOfMemory) {
    if (m_firstError.empty()) m_firstError = std::move(reason);
    m_outOfMemory = m_outOfMemory || outOfMemory;
    xmlStopParser(static_cast<xmlParserCtxt*>(ctx));
}

bool LMUSAXContentHandler::keepText(void* ctx, int length) {
    m_keptText += static_cast<std::size_t>(length > 0 ? length : 0);
    if (m_keptText <= kMaxKeptText) return true;
    const int line = xmlSAX2GetLineNumber(ctx);
    fail(ctx, "line " + std::to_string(line) + ": a text inside the LMU is longer than " +
                  std::to_string(kMaxKeptText) + " bytes");
    return false;
}

void LMUSAXContentHandler::startDocument(void* ctx) {
    LMUSAXContentHandler& self = of(ctx);
    self.m_forwarding = true;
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
    self.m_keptText = 0;
    if (named(localname, "managedObject")) {
        try {
            self.m_around.push_back(self.m_forwarding);
        } catch (const std::bad_alloc&) {
            self.fail(ctx, "out of memory", true);
            return;
        }
        self.m_forwarding = isLmu(nbAttributes, attributes);
    }
    if (self.m_forwarding && self.m_builder.startElementNs != nullptr)
        self.m_builder.startElementNs(ctx, localname, prefix, uri, nbNamespaces, namespaces,
                                      nbAttributes, nbDefaulted, attributes);
}

void LMUSAXContentHandler::endElementNs(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                                        const xmlChar* uri) {
    LMUSAXContentHandler& self = of(ctx);
    self.m_keptText = 0;
    if (self.m_forwarding && self.m_builder.endElementNs != nullptr)
        self.m_builder.endElementNs(ctx, localname, prefix, uri);
    if (named(localname, "managedObject") && !self.m_around.empty()) {
        self.m_forwarding = self.m_around.back();
        self.m_around.pop_back();
    }
}

void LMUSAXContentHandler::characters(void* ctx, const xmlChar* ch, int len) {
    LMUSAXContentHandler& self = of(ctx);
    if (!self.m_forwarding || !self.keepText(ctx, len)) return;
    if (self.m_builder.characters != nullptr) self.m_builder.characters(ctx, ch, len);
}

void LMUSAXContentHandler::cdataBlock(void* ctx, const xmlChar* value, int len) {
    LMUSAXContentHandler& self = of(ctx);
    if (!self.m_forwarding || !self.keepText(ctx, len)) return;
    if (self.m_builder.cdataBlock != nullptr) self.m_builder.cdataBlock(ctx, value, len);
}

void LMUSAXContentHandler::reference(void* ctx, const xmlChar* name) {
    LMUSAXContentHandler& self = of(ctx);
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
    return nullptr;
}

void LMUSAXContentHandler::structuredError(void* ctx, xmlErrorPtr error) {
    if (ctx == nullptr || error == nullptr || error->level < XML_ERR_ERROR) return;
    auto* ctxt = static_cast<xmlParserCtxt*>(ctx);
    if (ctxt->_private == nullptr) return;
    LMUSAXContentHandler& self = of(ctx);
    if (error->code == XML_ERR_NO_MEMORY) self.m_outOfMemory = true;
    if (!self.m_firstError.empty()) return;
    std::string message = error->message != nullptr ? error->message : "not well-formed";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    self.m_firstError = "line " + std::to_string(error->line) + ": " + message;
}

}  // namespace orvento::commissioning

#pragma once

#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <filesystem>
#include <optional>
#include <string>

namespace orvento::test {

// A saved work order or commissioning report, parsed with libxml2 (so a file that opens is
// well-formed), read by its LMU's parameters. Links against libxml2.
class ReportFile {
public:
    explicit ReportFile(const std::filesystem::path& file)
        : m_doc(xmlReadFile(file.c_str(), nullptr,
                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING)) {}
    ~ReportFile() {
        if (m_doc != nullptr) xmlFreeDoc(m_doc);
    }
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    // False when the file is missing or not well-formed.
    bool wellFormed() const { return m_doc != nullptr; }
    // The text of the LMU's first p element of that name; nullopt when there is none.
    std::optional<std::string> parameter(const std::string& name) const {
        if (m_doc == nullptr) return std::nullopt;
        xmlXPathContextPtr context = xmlXPathNewContext(m_doc);
        const std::string expression =
            "(//managedObject[@class='LMU']//p[@name='" + name + "'])[1]";
        xmlXPathObjectPtr found =
            xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression.c_str()), context);
        std::optional<std::string> value;
        if (found != nullptr && found->nodesetval != nullptr && found->nodesetval->nodeNr > 0) {
            xmlChar* text = xmlNodeGetContent(found->nodesetval->nodeTab[0]);
            value = text != nullptr ? reinterpret_cast<const char*>(text) : "";
            xmlFree(text);
        }
        xmlXPathFreeObject(found);
        xmlXPathFreeContext(context);
        return value;
    }

private:
    xmlDocPtr m_doc = nullptr;
};

}  // namespace orvento::test

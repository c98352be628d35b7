/*
 * Fills a work-order XML document (libxml2) with a commissioning run's results and saves it as a
 * report. setParameter finds, or creates, a named p element below the LMU element by XPath. The
 * measurement and position writers match their rows to the items of the default neighbour list:
 * leftover measurements go to the off list, and leftover positions are appended to the default
 * list. save serialises the document into a temporary file beside the target and renames it over
 * the old report. The free functions turn measured numbers into the texts written.
 */
#include "commissioning/CommissionReport.h"

#include <fcntl.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <system_error>

#include "commissioning/ValueText.h"
#include "core/Text.h"

namespace orvento::commissioning {

namespace {

const xmlChar* xml(const char* s) {
    return reinterpret_cast<const xmlChar*>(s);
}

constexpr char kDefaultList[] = "lmuDefaultNeighbourList";
constexpr char kOffList[] = "lmuOffNeighbourList";
constexpr std::int16_t kNotMeasured = 2550;  // tenths: the GSM status's 255.0
constexpr std::int16_t kNoRssi = -120;       // dBm

struct XPathContextFree {
    void operator()(xmlXPathContext* c) const { xmlXPathFreeContext(c); }
};
struct XPathObjectFree {
    void operator()(xmlXPathObject* o) const { xmlXPathFreeObject(o); }
};

// Element names are matched by local name, as the reader matches them.
std::string namedElementPath(const char* element, std::string_view name) {
    // The name goes unescaped into a double-quoted XPath literal, which is why setParameter
    // refuses names containing a double quote.
    return std::string(".//*[local-name() = \"") + element + "\"][@name = \"" + std::string(name) +
           "\"]";
}

// The first element below context that the expression selects, or null.
xmlNode* firstBelow(xmlNode* context, const std::string& expression) {
    // The XPath is evaluated relative to context, so ".//" searches only its descendants. The
    // result object is freed on return, but the node it points to belongs to the document and
    // stays valid. An empty node set gives null.
    if (context == nullptr) return nullptr;
    std::unique_ptr<xmlXPathContext, XPathContextFree> xpath(xmlXPathNewContext(context->doc));
    if (!xpath) return nullptr;
    std::unique_ptr<xmlXPathObject, XPathObjectFree> found(
        xmlXPathNodeEval(context, xml(expression.c_str()), xpath.get()));
    if (!found || found->type != XPATH_NODESET || found->nodesetval == nullptr ||
        found->nodesetval->nodeNr == 0)
        return nullptr;
    return found->nodesetval->nodeTab[0];
}

bool isItem(const xmlNode* node) {
    return node->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char*>(node->name), "item") == 0;
}

// A count of units per degree (or metre), rounded down, but a product within a millionth of a
// count of a whole count is that count: the decimal value typed is what the user meant.
double wholeCount(double value, double perUnit) {
    // Example: 47.1234567 degrees times 1e7 may come out a hair below 471234567 in binary. It lies
    // within 1e-6 of the whole count, so it gives 471234567 rather than 471234566. A product of
    // 1.5 gives 1, and -0.5 gives -1, since floor rounds toward negative infinity.
    const double counts = value * perUnit;
    const double nearest = std::round(counts);
    return std::fabs(counts - nearest) < 1e-6 ? nearest : std::floor(counts);
}

// Whole numbers held in a double, without decimals.
std::string wholeText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

std::string oneDecimal(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string errorText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

}  // namespace

std::string integerText(std::int64_t value) {
    return std::to_string(value);
}

std::string coordinateText(double degrees) {
    // A NaN or infinite coordinate is written as "0".
    if (!std::isfinite(degrees)) return "0";
    return wholeText(wholeCount(degrees, 1e7));
}

std::string measuredAltitudeText(double metres) {
    if (!std::isfinite(metres)) return "0";
    return wholeText(wholeCount(metres, 100));
}

std::string tenthsText(std::int16_t tenths) {
    // 2550 marks "not measured", which yields an empty text so the p element is left empty.
    // Otherwise -15 tenths becomes "-1.5".
    if (tenths == kNotMeasured) return {};
    return oneDecimal(tenths / 10.0);
}

std::string_view statusText(int code) {
    static constexpr std::string_view kTexts[] = {"Not OK", "OK",        "Unknown", "OFF",
                                                  "ON",     "Undefined", "Survey",  "Locked"};
    // The codes 0 to 7 index the table; anything else, such as -1 or 8, reads "Undefined".
    if (code < 0 || code >= static_cast<int>(std::size(kTexts))) return "Undefined";
    return kTexts[code];
}

std::int32_t coordinateCount(double degrees) {
    if (!std::isfinite(degrees)) return 0;
    return truncateToInt32(wholeCount(degrees, 1e7));
}

bool CCommissionReport::setParameter(std::string_view name, std::string_view value,
                                     XmlNode* context) {
    // Without a context the LMU element is used. It is null when there is no document, and the
    // call then returns false.
    if (context == nullptr) context = m_doc.lmuElement();
    if (context == nullptr || name.empty() || name.find('"') != std::string_view::npos)
        return false;
    // An existing element with this name is reused, so a second call updates the value instead of
    // adding a duplicate.
    xmlNode* node = firstBelow(context, namedElementPath("p", name));
    if (node == nullptr) {
        // A new element takes the namespace of the element it goes into.
        node = xmlNewChild(context, nullptr, xml("p"), nullptr);
        if (node == nullptr) return false;
        const std::string nameText(name);
        if (xmlSetProp(node, xml("name"), xml(nameText.c_str())) == nullptr) return false;
    }
    // The old content goes; the value is added as plain text (no entity references parsed).
    xmlNodeSetContent(node, nullptr);
    // An empty value leaves the element with no content.
    if (!value.empty())
        xmlNodeAddContentLen(node, reinterpret_cast<const xmlChar*>(value.data()),
                             static_cast<int>(value.size()));
    return true;
}

std::vector<XmlNode*> CCommissionReport::listItems(std::string_view listName,
                                                   XmlNode** list) const {
    std::vector<XmlNode*> items;
    *list = firstBelow(m_doc.lmuElement(), namedElementPath("list", listName));
    if (*list == nullptr) return items;
    for (xmlNode* child = (*list)->children; child != nullptr; child = child->next)
        if (isItem(child)) items.push_back(child);
    return items;
}

bool CCommissionReport::itemInteger(XmlNode* item, std::string_view name,
                                    std::int32_t& value) const {
    return m_doc.getInteger(name, value, item);
}

void CCommissionReport::writeMeasurements(std::vector<monitor::ReportRow> rows) {
    XmlNode* defaultList = nullptr;
    // rows is taken by value because matched rows are erased: each row fills at most one item, and
    // what remains goes to the off list. If any item lacks one of the three integers, the method
    // returns at once, leaving later items and the off list as they were.
    const std::vector<XmlNode*> items = listItems(kDefaultList, &defaultList);
    if (defaultList == nullptr || items.empty()) return;
    for (XmlNode* item : items) {
        std::int32_t bcch = 0;
        std::int32_t ncc = 0;
        std::int32_t bcc = 0;
        if (!itemInteger(item, "bcchFrequency", bcch) || !itemInteger(item, "bsicNCC", ncc) ||
            !itemInteger(item, "bsicBCC", bcc))
            return;
        // Example: NCC 5 and BCC 3 give a BSIC of 43; the off-list items below split it back into
        // 43 / 8 = 5 and 43 % 8 = 3.
        const std::int64_t bsic = std::int64_t{ncc} * 8 + bcc;
        const auto match = std::find_if(rows.begin(), rows.end(), [&](const auto& row) {
            return row.bcch == bcch && row.bsic == bsic;
        });
        // An item with no measured row gets RSSI -120 and empty Drift and BER values.
        monitor::ReportRow measured{.rssi = kNoRssi,
                                    .drift10 = kNotMeasured,
                                    .berLow10 = kNotMeasured,
                                    .berHigh10 = kNotMeasured};
        if (match != rows.end()) {
            measured = *match;
            rows.erase(match);
        }
        setParameter("RSSI", integerText(measured.rssi), item);
        setParameter("Drift", tenthsText(measured.drift10), item);
        setParameter("BERMax", tenthsText(measured.berHigh10), item);
        setParameter("BERMin", tenthsText(measured.berLow10), item);
    }

    // The channels no item names go to the off list, which holds only this run's.
    XmlNode* offList = nullptr;
    // The off list keeps only this run's rows: an existing list is emptied, and a missing one is
    // created under the LMU element. All stale items are unlinked before any is freed.
    const std::vector<XmlNode*> stale = listItems(kOffList, &offList);
    if (offList == nullptr) {
        offList = xmlNewChild(m_doc.lmuElement(), nullptr, xml("list"), nullptr);
        if (offList == nullptr || xmlSetProp(offList, xml("name"), xml(kOffList)) == nullptr)
            return;
    }
    for (XmlNode* item : stale)
        xmlUnlinkNode(item);
    for (XmlNode* item : stale)
        xmlFreeNode(item);
    for (const monitor::ReportRow& row : rows) {
        xmlNode* item = xmlNewNode(offList->ns, xml("item"));
        if (item == nullptr) return;
        xmlAddChild(offList, item);
        setParameter("bcchFrequency", integerText(row.bcch), item);
        setParameter("bsicNCC", integerText(row.bsic / 8), item);
        setParameter("bsicBCC", integerText(row.bsic % 8), item);
        setParameter("RSSI", integerText(row.rssi), item);
        setParameter("Drift", tenthsText(row.drift10), item);
        setParameter("BERMax", tenthsText(row.berHigh10), item);
        setParameter("BERMin", tenthsText(row.berLow10), item);
    }
}

// Items are matched to table entries by CellID, and each entry is used at most once. An item with
// no match is written with the position values of a ReportPosition that sets only ci.
void CCommissionReport::writePositions(std::vector<ReportPosition> table) {
    XmlNode* defaultList = nullptr;
    const std::vector<XmlNode*> items = listItems(kDefaultList, &defaultList);
    if (defaultList == nullptr || items.empty()) return;
    for (XmlNode* item : items) {
        std::int32_t ci = 0;
        if (!itemInteger(item, "CellID", ci)) return;
        const auto match = std::find_if(table.begin(), table.end(),
                                        [ci](const ReportPosition& e) { return e.ci == ci; });
        ReportPosition found{.ci = ci};
        if (match != table.end()) {
            found = *match;
            table.erase(match);
        }
        setParameter("lmuGSMAntennaLongitude", integerText(found.longitude), item);
        setParameter("lmuGSMAntennaLatitude", integerText(found.latitude), item);
        setParameter("lmuGSMAntennaAltitude", integerText(found.altitude), item);
        setParameter("RTDCompensationDelay", integerText(found.delay), item);
    }
    // Leftover entries are appended only with a nonzero CellID, and only if both coordinates are
    // nonzero or a delay is set. Example: ci 1234, longitude 0, latitude 5, delay 0 is skipped.
    // The appended items carry fixed placeholder channel and measurement values.
    for (const ReportPosition& entry : table) {
        const bool placed = entry.longitude != 0 && entry.latitude != 0;
        if (entry.ci == 0 || (!placed && entry.delay == 0)) continue;
        xmlNode* item = xmlNewNode(defaultList->ns, xml("item"));
        if (item == nullptr) return;
        xmlAddChild(defaultList, item);
        setParameter("bcchFrequency", "0", item);
        setParameter("bsicNCC", "0", item);
        setParameter("bsicBCC", "0", item);
        setParameter("LAC", "0", item);
        setParameter("CellID", integerText(entry.ci), item);
        setParameter("RSSI", "-120", item);
        setParameter("Drift", "0.0", item);
        setParameter("BERMin", "0.0", item);
        setParameter("BERMax", "0.0", item);
        setParameter("lmuGSMAntennaLongitude", integerText(entry.longitude), item);
        setParameter("lmuGSMAntennaLatitude", integerText(entry.latitude), item);
        setParameter("lmuGSMAntennaAltitude", integerText(entry.altitude), item);
        setParameter("RTDCompensationDelay", integerText(entry.delay), item);
    }
}

void CCommissionReport::writeLive(const LiveMeasurements& live) {
    setParameter("lmuMeasuredLatitudeLocation", coordinateText(live.gps.latitude));
    setParameter("lmuMeasuredLongitudeLocation", coordinateText(live.gps.longitude));
    setParameter("lmuMeasuredAltitudeLocation", measuredAltitudeText(live.gps.altitude));
}

void CCommissionReport::refreshMeasurements(const LiveMeasurements& live) {
    // The neighbour list is written first, then the measured location, then the five installation
    // status texts on the LMU element.
    writeMeasurements(live.neighbours);
    writeLive(live);
    const InstallationCodes& codes = live.installation;
    setParameter("installClockOutput", statusText(codes.clockOutput));
    setParameter("installGPSFix", statusText(codes.gpsFix));
    setParameter("installQ1Transmission", statusText(codes.q1Transmission));
    setParameter("installRFLevels", statusText(codes.rfLevels));
    setParameter("installSelfTest", statusText(codes.selfTest));
}

CCommissionReport::SaveResult CCommissionReport::save(const std::filesystem::path& path,
                                                      const core::StringTable& strings) const {
    // Every save failure yields the same string-table message, filled in with the path and the
    // reason.
    const auto failed = [&](const std::string& reason) {
        return SaveResult{false, core::fillIn(strings.text(core::strings::kReportSaveFailed),
                                              {path.string(), reason})};
    };
    if (m_doc.document() == nullptr)
        return {false, strings.text(core::strings::kReportNoWorkOrder)};
    // A path without a file name part, such as "reports/", is refused before anything is written.
    if (path.filename().empty()) return failed("the name is not a file name");

    xmlChar* buffer = nullptr;
    int size = 0;
    // The document is serialised indented, in UTF-8; the buffer is freed by content on every
    // return path below.
    xmlDocDumpFormatMemoryEnc(m_doc.document(), &buffer, &size, "UTF-8", 1);
    struct BufferFree {
        void operator()(xmlChar* b) const { xmlFree(b); }
    };
    const std::unique_ptr<xmlChar, BufferFree> content(buffer);
    if (buffer == nullptr || size < 0) return failed("out of memory");

    // A new file beside the report, renamed over it once it is complete on disk.
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    // The temporary file is hidden and sits in the same folder, so the rename below stays on one
    // file system and replaces the report in one step. mkstemp fills in the XXXXXX in place, which
    // is why temporary is not const.
    std::string temporary = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return failed(errorText(errno));
    // After mkstemp succeeds, every failure must close the descriptor and remove the half-written
    // temporary file.
    const auto abandon = [&](int error) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return failed(errorText(error));
    };
    // The report keeps the permissions of the file it replaces; a new one gets the usual ones.
    struct stat existing {};
    // Only the permission bits (07777) of an existing report are kept; a new report gets 0644.
    // fchmod is needed because mkstemp creates the file with owner-only access.
    const mode_t mode = ::stat(path.c_str(), &existing) == 0 ? existing.st_mode & 07777 : 0644;
    if (::fchmod(fd, mode) != 0) return abandon(errno);
    const char* at = reinterpret_cast<const char*>(buffer);
    std::size_t left = static_cast<std::size_t>(size);
    // write may accept only part of the buffer, so the loop continues from where it stopped. EINTR
    // is retried, and a zero-byte write is treated as EIO.
    while (left > 0) {
        const ssize_t written = ::write(fd, at, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return abandon(written < 0 ? errno : EIO);
        at += written;
        left -= static_cast<std::size_t>(written);
    }
    // fsync runs before the rename so the new name never points at content not yet on disk.
    if (::fsync(fd) != 0) return abandon(errno);
    // The descriptor is already released here, so abandon, which would close it again, is not
    // used.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return failed(errorText(error));
    }
    // If the rename fails, the old report is left untouched and only the temporary file is
    // removed.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return failed(errorText(error));
    }
    return {true, {}};
}

}  // namespace orvento::commissioning

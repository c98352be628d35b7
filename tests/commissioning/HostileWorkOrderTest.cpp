/*
 * Feeds hostile or broken work-order XML files to CWorkOrderDoc::Load and checks how it reacts.
 * External entities and DTDs must neither bring file contents into values nor open a network
 * connection. Nested entity expansion must be refused or bounded, malformed input must fail as
 * ParseFailed with a reason, and a huge text node is accepted outside the LMU object but refused
 * inside it. Each case writes a file into a TempFolder using the WorkOrderText helpers and goes
 * through loadAndRead.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "../app/TempFolder.h"
#include "WorkOrderText.h"
#include "commissioning/WorkOrderData.h"
#include "commissioning/WorkOrderDoc.h"

namespace orvento::commissioning {
namespace {

using namespace test;
using orvento::test::TempFolder;

// Marker text: if it appears in the read name, entity content reached a value.
constexpr char kSecret[] = "SECRET-7f3a";

// Loads the file and, when it loaded, reads the LMU's name: what an entity could have smuggled in.
struct Outcome {
    LoadResult result;
    bool read = false;
    std::string name;
};

Outcome loadAndRead(const std::filesystem::path& file) {
    // A refused load leaves read false and name empty, so the leak checks pass for it too.
    Outcome out;
    CWorkOrderDoc doc;
    out.result = doc.Load(file, {});
    if (out.result) {
        CWorkOrderData d;
        out.read = ReadAll(doc, d);
        out.name = d.name;
    }
    return out;
}

// A loopback port that listens; whether anything connected to it.
class Listener {
public:
    // The address is zero-filled, so the port is 0 and the system picks a free loopback port,
    // which getsockname() then reads back.
    Listener() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(m_fd, 4);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~Listener() { ::close(m_fd); }
    int port() const { return m_port; }
    // The socket is nonblocking, so accept() returns at once, failing when no connection is
    // queued; a queued connection is accepted and closed, and each call reports at most one.
    bool contacted() const {
        const int client = ::accept(m_fd, nullptr, nullptr);
        if (client < 0) return false;
        ::close(client);
        return true;
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

TEST(HostileWorkOrder, ExternalEntitiesAreNeverLoaded) {
    TempFolder folder;
    const auto secret = folder.write("secret.txt", kSecret);
    folder.write("evil.dtd", std::string("<!ENTITY leak \"") + kSecret + "\">");
    Listener listener;
    const std::string url = "http://127.0.0.1:" + std::to_string(listener.port()) + "/x";
    struct Case {
        const char* name;
        std::string prolog;
        std::string nameText;  // the LMU's lmuName
    };
    // Each prolog tries one way of pulling outside content into lmuName. The two cases that load a
    // DTD or a parameter entity only by URL keep a plain name, because only the listener check can
    // catch them.
    const Case cases[] = {
        {"local file by absolute URI",
         "<!DOCTYPE plan [<!ENTITY xxe SYSTEM \"file://" + secret.string() + "\">]>\n", "&xxe;"},
        {"local file by relative path", "<!DOCTYPE plan [<!ENTITY xxe SYSTEM \"secret.txt\">]>\n",
         "&xxe;"},
        {"URL", "<!DOCTYPE plan [<!ENTITY xxe SYSTEM \"" + url + "\">]>\n", "&xxe;"},
        {"external DTD defining the entity", "<!DOCTYPE plan SYSTEM \"evil.dtd\">\n", "&leak;"},
        {"external DTD by URL", "<!DOCTYPE plan SYSTEM \"" + url + "\">\n", "Harbour 1"},
        {"external parameter entity",
         "<!DOCTYPE plan [<!ENTITY % ext SYSTEM \"evil.dtd\"> %ext;]>\n", "&leak;"},
        {"parameter entity by URL",
         "<!DOCTYPE plan [<!ENTITY % ext SYSTEM \"" + url + "\"> %ext;]>\n", "Harbour 1"},
    };
    for (const Case& c : cases) {
        // The same plan.xml is overwritten for each case, next to secret.txt and evil.dtd, so
        // relative references would find those files if they were followed.
        const auto file = folder.write(
            "plan.xml", plan(fullLmu("L", withParams({{"lmuName", c.nameText}})), c.prolog));
        const Outcome outcome = loadAndRead(file);
        EXPECT_EQ(outcome.name.find(kSecret), std::string::npos) << c.name;
        EXPECT_FALSE(listener.contacted()) << c.name;
    }
}

TEST(HostileWorkOrder, BillionLaughsIsRefusedOrBounded) {
    // lol0 is 30 characters, and each following entity holds ten references to the one before, so
    // lol9 would expand to 30 × 10^9 characters.
    std::string prolog = "<!DOCTYPE plan [\n<!ENTITY lol0 \"lollollollollollollollollollol\">\n";
    for (int i = 1; i <= 9; ++i) {
        prolog += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            prolog += "&lol" + std::to_string(i - 1) + ";";
        prolog += "\">\n";
    }
    prolog += "]>\n";
    TempFolder folder;
    const auto file =
        folder.write("plan.xml", plan(fullLmu("L", withParams({{"lmuName", "&lol9;"}})), prolog));
    const Outcome outcome = loadAndRead(file);
    // Refusing the file passes; loading it passes only if the expansion was cut to at most a
    // million characters.
    if (outcome.result) {
        EXPECT_LE(outcome.name.size(), 1'000'000u);
    }
}

TEST(HostileWorkOrder, BrokenFilesAreParseFailures) {
    TempFolder folder;
    const std::string good = plan(otherObject("BTS", "B") + fullLmu("L"));
    struct Case {
        const char* name;
        std::string content;
        const char* detail;  // part of the reason given
    };
    // Each case must fail as ParseFailed, and the reason must contain the given word. The invalid
    // UTF-8 in a dropped object shows that bytes are checked even in objects that are not kept.
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() / 2), "line"},
        {"invalid UTF-8 in a value",
         plan(fullLmu("L", withParams({{"lmuName", "Harbour \xC3\x28"}}))), "UTF-8"},
        {"invalid UTF-8 in a dropped object", plan(otherObject("BTS", "B\xFF\xFE") + fullLmu("L")),
         "UTF-8"},
        {"nul byte", plan(fullLmu("L")).insert(60, 1, '\0'), "line"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = loadAndRead(folder.write("plan.xml", c.content));
        EXPECT_EQ(outcome.result.failure, LoadFailure::ParseFailed) << c.name;
        EXPECT_NE(outcome.result.detail.find(c.detail), std::string::npos)
            << c.name << ": " << outcome.result.detail;
    }
}

// Writes a plan with one text node of 100 MB, in a dropped object or in the LMU.
std::filesystem::path hugeTextPlan(const TempFolder& folder, bool inLmu) {
    // Streams 100 chunks of 1 MiB of 'A' into one remark parameter, so the 100 MB file is never
    // held whole in memory. In the LMU case the LMU's own parameters come first; otherwise a full
    // LMU follows the BTS object.
    const auto file = folder.path() / "huge.xml";
    std::ofstream out(file, std::ios::binary);
    const std::string open = "<p name=\"remark\">";
    const std::string close = "</p>\n";
    const std::string chunk(1 << 20, 'A');
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plan>\n";
    if (inLmu) {
        out << "<managedObject class=\"LMU\" distName=\"L\">" << paramsXml(lmuParams()) << open;
    } else {
        out << "<managedObject class=\"BTS\" distName=\"B\">" << open;
    }
    for (int i = 0; i < 100; ++i)
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    out << close << "</managedObject>\n";
    if (!inLmu) out << fullLmu("L");
    out << "</plan>\n";
    return file;
}

// Size alone does not fail a load: the LMU after the huge BTS object is still read with its name.
TEST(HostileWorkOrder, HundredMegabyteTextInADroppedObjectLoads) {
    TempFolder folder;
    const Outcome outcome = loadAndRead(hugeTextPlan(folder, false));
    ASSERT_TRUE(outcome.result) << outcome.result.detail;
    EXPECT_TRUE(outcome.read);
    EXPECT_EQ(outcome.name, "Harbour 1");
}

// The same text inside the LMU is refused, and the reason says the value is too long.
TEST(HostileWorkOrder, HundredMegabyteTextInTheLmuIsRefusedWithTheReason) {
    TempFolder folder;
    const Outcome outcome = loadAndRead(hugeTextPlan(folder, true));
    EXPECT_EQ(outcome.result.failure, LoadFailure::ParseFailed);
    EXPECT_NE(outcome.result.detail.find("longer than"), std::string::npos)
        << outcome.result.detail;
}

}  // namespace
}  // namespace orvento::commissioning

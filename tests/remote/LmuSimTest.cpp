// A unit reached over a pseudo-terminal: lmu-sim as a separate process, served by the service as
// a serial unit, and used through the gRPC link the way the remote driver uses it.

#include <gtest/gtest.h>

#include "Processes.h"
#include "ServiceRig.h"

namespace orvento::halde::test {
namespace {

TEST(HaldeLmuSimTest, ASerialUnitIsCommissionedThroughTheService) {
    sim::test::RuntimeFolder runtime;
    sim::test::SimProcess lmuSim(runtime, {"--port", "3"});
    ASSERT_NE(lmuSim.readLine().find("ready on"), std::string::npos) << lmuSim.errText();

    ServiceRig rig;
    ASSERT_TRUE(rig.start({serialUnit("mast-3", runtime.portLink(3).string())}));
    auto link = rig.link();
    ASSERT_EQ(link->Open("serial/mast-3"), link::S_OK);
    EXPECT_EQ(link->identification().rfind("LMU-SIM", 0), 0u) << link->identification();

    struct Step {
        const char* what;
        const char* request;
        const char* reply;
    };
    const Step steps[] = {
        {"mode query", "53 03 00", "54 04 00 05"},
        {"LMU type", "53 54 01 00 30 05", "54 57 01 00 30 05 0A 00 56 41 5A 4F 5A 00"},
        {"enter commissioning", "53 03 03", "54 04 00 01"},
        {"begin update", "53 01 00 01", "54 02 00 01 00"},
        {"GSM band written", "53 53 20 04 01 01", "54 56 20 04 00"},
        {"end update", "53 01 00 00", "54 02 00 00 00"},
        {"GSM band read", "53 54 01 00 20 04", "54 57 01 00 20 04 05 00 01"},
        {"serial number", "53 54 01 00 40 06", nullptr},
        {"leave commissioning", "53 03 01", "54 04 00 05"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::string reply = ServiceRig::exchange(*link, step.request);
        if (step.reply != nullptr)
            EXPECT_EQ(reply, step.reply);
        else
            EXPECT_EQ(reply.rfind("54 57 01 00 40 06", 0), 0u) << reply;
    }
    EXPECT_EQ(lmuSim.command("get 05 2004"), "ok 01");

    // A reset: the unit reboots and announces its restart in place of an answer, which carries
    // no operation; the link handshakes again and the next request finds the unit.
    EXPECT_EQ(ServiceRig::exchange(*link, "53 77 00"), "54");
    EXPECT_EQ(ServiceRig::exchange(*link, "53 03 00"), "54 04 00 05");

    EXPECT_EQ(link->Close(), link::S_OK);
    lmuSim.closeStdin();
    lmuSim.signal(SIGTERM);
    EXPECT_EQ(lmuSim.wait(), 0);
}

}  // namespace
}  // namespace orvento::halde::test

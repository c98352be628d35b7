// Two sessions on one simulated unit: while one holds it in commissioning mode or an open update,
// the other may read but not change it, and is told why.

#include <gtest/gtest.h>

#include "ServiceRig.h"
#include "link/HaldeErrors.h"

namespace orvento::halde::test {
namespace {

using link::serviceError;

const std::string kInUse = "failed " + hresultText(serviceError(kServiceUnitInUse));

class HaldeUnitHoldTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig.start({simulatedUnit("lab-1", "lab/1")}));
        owner = rig.link();
        other = rig.link();
        ASSERT_EQ(owner->Open("lab/1"), link::S_OK);
        ASSERT_EQ(other->Open("lab/1"), link::S_OK);
    }

    // The Q1 address the simulated unit keeps, in hex.
    std::string storedAddress() {
        return rig.server.service()->unitByName("lab-1")->simulated()->inspect(
            [](sim::UnitHost& host) {
                return core::toHex(*host.model().stored({0x0A, 0x3002}));
            });
    }

    // Every request of session that would change the unit is refused as in use, with the reason
    // GetLastError gives the driver; its reads go on.
    void expectOnlyReads(remote::GrpcHaldeLink& session) {
        struct Case {
            const char* name;
            const char* request;
        };
        const Case changes[] = {
            {"item write", "53 53 30 02 02 00 77"},
            {"enter commissioning mode", "53 03 03"},
            {"leave commissioning mode", "53 03 01"},
            {"begin update", "53 01 00 01"},
            {"end update", "53 01 00 00"},
            {"reset", "53 77 00"},
        };
        const std::string before = storedAddress();
        for (const Case& c : changes) {
            SCOPED_TRACE(c.name);
            link::ByteString reply;
            const link::HResult hr = session.Request(0, core::parseHex(c.request).value(), reply);
            EXPECT_EQ(hr, serviceError(kServiceUnitInUse));
            EXPECT_TRUE(link::isServiceDescribed(hr)) << "the driver asks GetLastError";
            link::HaldeLastError error;
            ASSERT_EQ(session.GetLastError(error), link::S_OK);
            EXPECT_EQ(error.major, kServiceUnitInUse);
            EXPECT_NE(error.reason.find("unit is in use by another session"), std::string::npos)
                << error.reason;
        }
        EXPECT_EQ(storedAddress(), before);
        EXPECT_EQ(ServiceRig::exchange(session, "53 03 00").substr(0, 8), "54 04 00");
        EXPECT_EQ(ServiceRig::exchange(session, "53 54 01 00 30 02"),
                  "54 57 01 00 30 02 06 00 " + before);
    }

    ServiceRig rig;
    std::unique_ptr<remote::GrpcHaldeLink> owner;
    std::unique_ptr<remote::GrpcHaldeLink> other;
};

// The fault two clients met: one session's begin update in the middle of another's threw away a
// write the unit had already confirmed.
TEST_F(HaldeUnitHoldTest, AnotherSessionsUpdateCannotDiscardConfirmedWrites) {
    EXPECT_EQ(ServiceRig::exchange(*owner, "53 03 03"), "54 04 00 01");
    EXPECT_EQ(ServiceRig::exchange(*owner, "53 01 00 01"), "54 02 00 01 00");
    EXPECT_EQ(ServiceRig::exchange(*owner, "53 53 30 02 02 00 63"), "54 56 30 02 00");
    EXPECT_EQ(ServiceRig::exchange(*other, "53 01 00 01"), kInUse);
    EXPECT_EQ(ServiceRig::exchange(*other, "53 01 00 00"), kInUse);
    EXPECT_EQ(ServiceRig::exchange(*owner, "53 01 00 00"), "54 02 00 00 00");
    EXPECT_EQ(storedAddress(), "00 63");
}

TEST_F(HaldeUnitHoldTest, CommissioningModeOrAnOpenUpdateHoldsTheUnitUntilLeftOrEnded) {
    struct Case {
        const char* name;
        std::vector<const char*> take;     // the owner's requests that leave it holding the unit
        std::vector<const char*> release;  // those that let go
    };
    const Case cases[] = {
        {"commissioning mode", {"53 03 03"}, {"53 03 01"}},
        // The update outlasts the mode: the unit is held until the update ends too (which the
        // unit takes in commissioning mode only).
        {"an update left open after the mode",
         {"53 03 03", "53 01 00 01", "53 03 01"},
         {"53 03 03", "53 01 00 00", "53 03 01"}},
        {"mode and update", {"53 03 03", "53 01 00 01"}, {"53 01 00 00", "53 03 01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* request : c.take)
            ASSERT_NE(ServiceRig::exchange(*owner, request).substr(0, 6), "failed") << request;
        EXPECT_EQ(rig.server.service()->unitByName("lab-1")->holder(), owner->session());
        expectOnlyReads(*other);
        // The owner itself goes on changing the unit (the unit may refuse, the service does not).
        EXPECT_NE(ServiceRig::exchange(*owner, "53 53 30 02 02 00 63"), kInUse);
        for (const char* request : c.release) {
            EXPECT_EQ(rig.server.service()->unitByName("lab-1")->holder(), owner->session());
            ASSERT_NE(ServiceRig::exchange(*owner, request).substr(0, 6), "failed") << request;
        }
        EXPECT_EQ(rig.server.service()->unitByName("lab-1")->holder(), "");
        // Let go: the other session may take the unit now, and hold it in turn.
        EXPECT_EQ(ServiceRig::exchange(*other, "53 03 03"), "54 04 00 01");
        EXPECT_EQ(ServiceRig::exchange(*owner, "53 53 30 02 02 00 63"), kInUse);
        EXPECT_EQ(ServiceRig::exchange(*other, "53 03 01"), "54 04 00 05");
    }
    EXPECT_GE(rig.logged("(lab-1) failed: The unit is in use by another session"), 1u);
}

TEST_F(HaldeUnitHoldTest, RequestsThatDoNotChangeTheUnitTakeNoHold) {
    // A refused enter (the unit stays measuring) and writes outside the mode hold nothing.
    EXPECT_EQ(ServiceRig::exchange(*owner, "53 53 30 02 02 00 63"), "54 F0 05");
    EXPECT_EQ(ServiceRig::exchange(*owner, "53 01 00 01"), "54 F0 12");
    EXPECT_EQ(ServiceRig::exchange(*owner, "53 03 00"), "54 04 00 05");
    EXPECT_EQ(rig.server.service()->unitByName("lab-1")->holder(), "");
    EXPECT_EQ(ServiceRig::exchange(*other, "53 03 03"), "54 04 00 01");
}

TEST_F(HaldeUnitHoldTest, ClosingTheHoldingSessionLetsGo) {
    EXPECT_EQ(ServiceRig::exchange(*owner, "53 03 03"), "54 04 00 01");
    EXPECT_EQ(ServiceRig::exchange(*owner, "53 01 00 01"), "54 02 00 01 00");
    EXPECT_EQ(ServiceRig::exchange(*other, "53 01 00 01"), kInUse);
    EXPECT_EQ(owner->Close(), link::S_OK);
    EXPECT_EQ(ServiceRig::exchange(*other, "53 01 00 01"), "54 02 00 01 00");
    EXPECT_EQ(ServiceRig::exchange(*other, "53 53 30 02 02 00 64"), "54 56 30 02 00");
    EXPECT_EQ(ServiceRig::exchange(*other, "53 01 00 00"), "54 02 00 00 00");
    EXPECT_EQ(storedAddress(), "00 64");
}

TEST_F(HaldeUnitHoldTest, AHoldingClientWhoseConnectionDropsLetsGo) {
    OwnConnection gone(rig.endpoint);
    const rpc::OpenReply opened = gone.open("lab/1");
    ASSERT_FALSE(opened.session().empty()) << opened.failure().reason();
    ASSERT_EQ(hexOf(gone.request(opened.session(), "53 03 03").reply()), "54 04 00 01");
    expectOnlyReads(*other);

    gone.drop();  // killed: it never closes its session
    EXPECT_TRUE(eventually([&] { return ServiceRig::exchange(*other, "53 03 03") != kInUse; }));
    EXPECT_EQ(rig.server.service()->unitByName("lab-1")->holder(), other->session());
    EXPECT_EQ(rig.logged("closed: its client's connection is gone"), 1u);
    EXPECT_EQ(rig.server.service()->sessionCount(), 2u);
    EXPECT_EQ(rig.server.service()->unitByName("lab-1")->sessions(), 2);
}

}  // namespace
}  // namespace orvento::halde::test

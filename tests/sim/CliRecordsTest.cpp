// orvento-cli read and write of every record against lmu-sim, run as processes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Processes.h"

namespace orvento::sim::test {
namespace {

class CliRecordsTest : public ::testing::Test {
protected:
    CliRecordsTest() : sim(runtime, {"--port", "2"}) {
        EXPECT_NE(sim.readLine().find("ready on"), std::string::npos) << sim.errText();
    }
    CliResult cli(std::vector<std::string> args) {
        args.insert(args.begin(), {"--port", "2", "--yes"});
        return runCli(runtime, args);
    }

    RuntimeFolder runtime;
    SimProcess sim;
};

// What a write prints is what a read afterwards finds, field by field.
TEST_F(CliRecordsTest, WhatIsWrittenIsReadBack) {
    struct Case {
        const char* record;
        std::vector<std::string> assignments;
        std::vector<std::string> expectedLines;
    };
    const Case cases[] = {
        {"system",
         {"autoClockOutput=1", "alarms=0", "neighbour1=17", "neighbour16=1023",
          "frameNumberOffset=300", "btsType=5", "timeSlotOffset=5"},
         {"autoClockOutput = 1", "alarms = 0", "neighbour1 = 17", "neighbour16 = 1023",
          "frameNumberOffset = 300", "btsType = 5", "timeSlotOffset = 5"}},
        {"user",
         {"userName=Ann Example", "year=2008", "month=7", "day=3", "comments=mast 2",
          "actions=none"},
         {"userName = Ann Example", "year = 2008", "month = 7", "day = 3", "comments = mast 2",
          "actions = none"}},
        {"gps",
         {"latitude=60.5", "longitude=-12.25", "altitude=-1234", "setupString5=$PGRMO,GPGGA,1",
          "receiverMode=6", "useAsSurveyed=1", "selfSurveyTime=24"},
         {"latitude = 60.5 degrees", "longitude = -12.25 degrees", "altitude = -1234 cm",
          "setupString5 = $PGRMO,GPGGA,1", "receiverMode = 6", "useAsSurveyed = 1",
          "selfSurveyTime = 24 h"}},
        {"gsm", {"band=1"}, {"band = 1"}},
        {"rf",
         {"gpsAntennaDelay=120", "frameClockDelay=65535", "extFrameClockDelay=7",
          "gsmAntennaDelay=-15"},
         {"gpsAntennaDelay = 120 ns", "frameClockDelay = 65535 ns", "extFrameClockDelay = 7 ns",
          "gsmAntennaDelay = -15 ns"}},
        {"q1", {"q1Address=99", "q1Speed=3"}, {"q1Address = 99", "q1Speed = 3"}},
        {"rtd",
         {"channelCount=15", "ci1=1000", "delay1=-40", "ci15=65535", "delay15=32767"},
         {"channelCount = 15", "ci1 = 1000", "delay1 = -40 ns", "ci15 = 65535",
          "delay15 = 32767 ns"}},
        {"clock",
         {"clocksOutAlarmTime=200", "clockDisableTime=30"},
         {"clocksOutAlarmTime = 200 s", "clockDisableTime = 30 s"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"write", c.record};
        args.insert(args.end(), c.assignments.begin(), c.assignments.end());
        const CliResult write = cli(args);
        ASSERT_EQ(write.exitCode, 0) << c.record << "\n" << write.err;
        const CliResult read = cli({"read", c.record});
        ASSERT_EQ(read.exitCode, 0) << c.record << "\n" << read.err;
        for (const auto& line : c.expectedLines) {
            EXPECT_NE(write.out.find(line + "\n"), std::string::npos) << c.record << ": " << line;
            EXPECT_NE(read.out.find(line + "\n"), std::string::npos) << c.record << ": " << line;
        }
    }
    // The write took commissioning mode for itself and left it.
    EXPECT_EQ(cli({"mode"}).out, "mode 0x05 (measurement mode)\n");
}

TEST_F(CliRecordsTest, ReadOnlyRecordsRead) {
    const CliResult type = cli({"read", "type"});
    EXPECT_EQ(type.exitCode, 0) << type.err;
    EXPECT_NE(type.out.find("lmuType = VAZOZ\n"), std::string::npos) << type.out;
    const CliResult version = cli({"--json", "read", "version"});
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_EQ(version.out.rfind("{\"ok\":true,\"record\":\"version\",\"fields\":{", 0), 0u)
        << version.out;
}

TEST_F(CliRecordsTest, BadWritesStopBeforeAnythingIsSent) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"write", "system", "timeSlotOffset=8"}, "timeSlotOffset must be an integer from 0 to 7"},
        {{"write", "system", "timeSlotOffset=x"}, "timeSlotOffset must be an integer"},
        {{"write", "system", "btsType=256"}, "btsType must be an integer from 0 to 255"},
        {{"write", "system", "timeSlotOffset"}, "is not FIELD=VALUE"},
        {{"write", "system", "colour=red"}, "is not FIELD=VALUE"},
        {{"write", "user", "userName=" + std::string(30, 'x')}, "at most 29 characters"},
        {{"write", "user", "month=13"}, "month must be an integer from 1 to 12"},
        {{"write", "gps", "latitude=90.5"}, "latitude must be a number from -90 to 90"},
        {{"write", "gps", "longitude=nan"}, "longitude must be a number"},
        {{"write", "rf", "gsmAntennaDelay=-65536"}, "from -65535 to 65535"},
        {{"write", "rf", "dacValue=1"}, "dacValue cannot be written"},
        {{"write", "rtd", "delay3=40000"}, "delay3 must be an integer from -32768 to 32767"},
        {{"write", "clock", "clockDisableTime=61"}, "from 0 to 60"},
        {{"write", "type", "lmuType=X"}, "the type record cannot be written"},
        {{"read", "nothing"}, "nothing"},
    };
    for (const auto& c : cases) {
        const CliResult r = cli(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args[0] << " " << c.args[1];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // Nothing reached the unit: it is still in the mode it started in, with its own values.
    EXPECT_EQ(cli({"mode"}).out, "mode 0x05 (measurement mode)\n");
}

TEST_F(CliRecordsTest, DryRunPrintsTheRequestsWithoutAUnit) {
    const CliResult r = runCli(runtime, {"--port", "31", "write", "system", "--dry-run",
                                         "frameNumberOffset=300", "timeSlotOffset=5"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "84 07 12 00 01\n84 07 05 20 05 04 01 2C 01 2C\n84 07 05 20 2F 02 05 05\n"
              "84 07 12 00 00\n");
}

TEST_F(CliRecordsTest, DryRunOfTheByteExamples) {
    struct Case {
        std::vector<std::string> args;
        const char* request;
    };
    const Case cases[] = {
        {{"gps", "latitude=60.5"},
         "84 04 05 20 03 10 24 0F 91 40 00 00 00 00 00 00 00 00 00 00 00 01"},
        {{"gps", "latitude=-12.25"}, "84 04 05 20 03 10 F8 B2 CC 60"},
        {{"rf", "gsmAntennaDelay=-15"}, "84 06 05 20 0A 04 00 00 00 0F"},
        {{"rf", "gsmAntennaDelay=15"}, "84 06 05 20 0A 02 00 0F"},
        {{"system", "frameNumberOffset=300"}, "84 07 05 20 05 04 01 2C 01 2C"},
        {{"user", "year=2008", "month=7", "day=3"},
         "84 08 05 40 02 0B 32 30 30 38 2F 30 37 2F 30 33 00"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--port", "31", "write", "--dry-run"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult r = runCli(runtime, args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find(c.request), std::string::npos) << c.request << "\n" << r.out;
    }
}

TEST_F(CliRecordsTest, JsonFailuresAreJsonToo) {
    const CliResult r = runCli(runtime, {"--port", "31", "--json", "read", "system"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out.rfind("{\"ok\":false,\"exitCode\":1,\"error\":", 0), 0u) << r.out;
}

}  // namespace
}  // namespace orvento::sim::test

// orvento-cli read and write of every record against lmu-sim, run as processes.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "Processes.h"

namespace orvento::sim::test {
namespace {

using Items = std::vector<std::uint16_t>;

// The items of the item writes (operation 05) among lines of hex bytes that start with prefix:
// byte `object` of a line is the object, the operation follows it, then the item.
Items itemWrites(const std::string& text, const std::string& prefix, std::size_t object) {
    // The items are kept in the order their lines appear, so a test compares the sending order and
    // not just the set of items.
    Items items;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // A line that does not start with the prefix is skipped. With an empty prefix, rfind("",
        // 0) is 0, so every line of the dry run's stdout is parsed.
        if (line.rfind(prefix, 0) != 0) continue;
        std::istringstream words(line.substr(prefix.size()));
        std::vector<unsigned long> bytes;
        // Each word is read as hex, and std::stoul with base 16 takes an optional 0x. So "0x84"
        // from the trace and "84" from a dry run both give 0x84.
        for (std::string word; words >> word;)
            bytes.push_back(std::stoul(word, nullptr, 16));
        // The size check makes sure both item bytes exist before they are read. A line counts only
        // if its first byte is 0x84 and the byte after the object is operation 05. So the 0x12
        // requests of a dry run ("84 07 12 00 01") are skipped. For example, with object 3, "0x84
        // 0x00 0x07 0x08 0x05 0x40 0x01" gives item 0x4001. With object 1, "84 08 05 40 01" gives
        // the same item.
        if (bytes.size() > object + 3 && bytes[0] == 0x84 && bytes[object + 1] == 0x05)
            items.push_back(static_cast<std::uint16_t>(bytes[object + 2] << 8 | bytes[object + 3]));
    }
    // The result is empty when no line matches. The refused-write test relies on this to show that
    // nothing went to the unit.
    return items;
}

// The items a write sent, from its --trace ("Sent     : 0x84 0x00 0x07 0x08 0x05 0x40 0x01 ...":
// type, length, object, operation).
Items itemsSent(const std::string& trace) {
    // In the trace the object is the fourth byte, because the two length bytes 0x00 0x07 come
    // between the type and the object.
    return itemWrites(trace, "Sent     : ", 3);
}

// The items of the requests a --dry-run printed ("84 08 05 40 01 ...").
Items itemsPrinted(const std::string& out) {
    // A dry run prints no prefix and no length bytes, so the object directly follows the 0x84 type
    // byte.
    return itemWrites(out, "", 1);
}

// Each test gets its own runtime folder and its own simulator on port 2. runtime is declared
// before sim, so it is constructed first and the simulator starts inside it. Swapping the two
// members would break this.
class CliRecordsTest : public ::testing::Test {
protected:
    CliRecordsTest() : sim(runtime, {"--port", "2"}) {
        // A missing ready line is recorded as a failure, but the test body still runs and its
        // commands will then fail against no unit.
        EXPECT_NE(sim.readLine().find("ready on"), std::string::npos) << sim.errText();
    }
    CliResult cli(std::vector<std::string> args) {
        // Every command is given port 2 and --yes in front. The arguments are taken by value, so
        // the caller's vector is not changed.
        args.insert(args.begin(), {"--port", "2", "--yes"});
        return runCli(runtime, args);
    }

    RuntimeFolder runtime;
    SimProcess sim;
};

// What a write prints is what a read afterwards finds, field by field.
TEST_F(CliRecordsTest, WhatIsWrittenIsReadBack) {
    // expectedLines must appear, ending in a newline, both in what the write prints and in what a
    // later read prints. Units such as degrees, cm, ns, s and h are part of the expected text.
    struct Case {
        const char* record;
        std::vector<std::string> assignments;
        std::vector<std::string> expectedLines;
    };
    // All cases share one unit, but each writes a different record, so one case's values do not
    // affect another's lines.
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
        // ASSERT stops the loop at the first failing write, so later records are not checked
        // against a unit in an unknown state.
        ASSERT_EQ(write.exitCode, 0) << c.record << "\n" << write.err;
        const CliResult read = cli({"read", c.record});
        ASSERT_EQ(read.exitCode, 0) << c.record << "\n" << read.err;
        for (const auto& line : c.expectedLines) {
            // The newline is appended so that a value matches only as a whole. For example,
            // "neighbour1 = 17" does not match a line holding 170.
            EXPECT_NE(write.out.find(line + "\n"), std::string::npos) << c.record << ": " << line;
            EXPECT_NE(read.out.find(line + "\n"), std::string::npos) << c.record << ": " << line;
        }
    }
    // The write took commissioning mode for itself and left it.
    EXPECT_EQ(cli({"mode"}).out, "mode 0x05 (measurement mode)\n");
}

// However the FIELD=VALUE words are ordered, the items go out in the record's writing order, on
// the wire and in a dry run alike.
TEST_F(CliRecordsTest, ItemsAreWrittenInTheRecordsOrderWhateverTheCommandLinesOrder) {
    // written lists the items in the order the tool sends them. It need not have one item per
    // field: four user fields give two items, and the two gps fields of a later case give three.
    struct Case {
        const char* record;
        std::vector<std::string> assignments;
        Items written;
    };
    // The two q1 cases give {0x3002, 0x3001} whichever field comes first. So the order is the
    // record's own and not ascending by item. The system case shows the same: 0x202F is sent last
    // even though timeSlotOffset, which writes it, is given first.
    const Case cases[] = {
        {"user", {"day=3", "userName=X", "month=7", "year=2008"}, {0x4001, 0x4002}},
        {"user",
         {"actions=a", "comments=b", "year=2001", "userName=c"},
         {0x4001, 0x4002, 0x4003, 0x4004}},
        {"system",
         {"timeSlotOffset=5", "neighbour3=7", "btsType=2", "alarms=1", "frameNumberOffset=9",
          "autoClockOutput=1"},
         {0x2002, 0x3006, 0x200B, 0x2005, 0x300F, 0x202F}},
        {"gps",
         {"selfSurveyTime=24", "receiverMode=6", "useAsSurveyed=0", "setupString3=x", "latitude=1",
          "setupString1=y"},
         {0x200C, 0x200E, 0x2003, 0x2034, 0x2033, 0x2035}},
        {"gps", {"receiverMode=2", "altitude=5"}, {0x2003, 0x2034, 0x2033}},
        {"rf",
         {"gsmAntennaDelay=-15", "extFrameClockDelay=2", "gpsAntennaDelay=1", "frameClockDelay=3"},
         {0x2007, 0x2008, 0x2009, 0x200A}},
        {"q1", {"q1Speed=3", "q1Address=99"}, {0x3002, 0x3001}},
        {"q1", {"q1Address=99", "q1Speed=3"}, {0x3002, 0x3001}},
        {"rtd", {"delay2=5", "channelCount=3"}, {0x2030, 0x2031}},
        {"clock", {"clockDisableTime=30", "clocksOutAlarmTime=100"}, {0x2012, 0x2015}},
    };
    // The same assignments are written to the simulator and then dry-run, and both must send the
    // same items in the same order.
    for (const auto& c : cases) {
        std::string line = c.record;
        for (const auto& a : c.assignments)
            line += " " + a;
        // The trace names the record and its assignments, so a failing case can be found among the
        // repeated records.
        SCOPED_TRACE(line);
        std::vector<std::string> args{"--trace", "write", c.record};
        args.insert(args.end(), c.assignments.begin(), c.assignments.end());
        const CliResult write = cli(args);
        ASSERT_EQ(write.exitCode, 0) << write.err;
        EXPECT_EQ(itemsSent(write.err), c.written);

        // runCli is called directly, not through cli, so port 2 is not prepended. The dry run uses
        // port 31, where no simulator runs, which shows that it needs no unit. Here --dry-run
        // comes after the write word, while another test puts it after the record name.
        std::vector<std::string> dry{"--port", "31", "write", "--dry-run", c.record};
        dry.insert(dry.end(), c.assignments.begin(), c.assignments.end());
        const CliResult printed = runCli(runtime, dry);
        ASSERT_EQ(printed.exitCode, 0) << printed.err;
        EXPECT_EQ(itemsPrinted(printed.out), c.written);
    }
}

// A value the record does not take, in the state it is in, stops the write with a usage error
// naming the field, the value and the reason; what the record can refuse depends on what the unit
// holds, so the same value can be taken once the unit changed. Values at the ends of the fields
// whose setters narrow or check them are taken as given.
TEST_F(CliRecordsTest, AValueTheRecordDoesNotTakeIsAUsageError) {
    // expected holds stderr texts for a case that must fail, and the lines of a later read for a
    // case that must succeed.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        std::vector<std::string> expected;  // texts of stderr on failure, of a read after success
    };
    // The cases run in order against one unit and depend on each other. The unit starts with
    // receiverMode 0, which is why the first case is refused. "a receiver mode given first" leaves
    // the unit in mode 6, which lets the later "cleared on its own" case succeed. The second case
    // shows that a receiverMode given after the flag does not help, even though items are sent in
    // the record's order.
    const Case cases[] = {
        {"the flag cannot be cleared while the unit's receiver mode is 0",
         {"write", "gps", "useAsSurveyed=0"},
         2,
         {"useAsSurveyed=0 is not taken", "receiverMode is 0",
          "give receiverMode=2 or receiverMode=6 before it"}},
        {"nor when other fields come with it",
         {"write", "gps", "latitude=10", "useAsSurveyed=0", "receiverMode=6"},
         2,
         {"useAsSurveyed=0 is not taken"}},
        {"nor in a dry run, whose record has the defaults",
         {"write", "--dry-run", "gps", "useAsSurveyed=0"},
         2,
         {"useAsSurveyed=0 is not taken"}},
        {"setting the flag is taken in mode 0",
         {"write", "gps", "useAsSurveyed=1"},
         0,
         {"useAsSurveyed = 1", "receiverMode = 0"}},
        {"a receiver mode given first lets the flag be cleared",
         {"write", "gps", "receiverMode=6", "useAsSurveyed=0"},
         0,
         {"useAsSurveyed = 0", "receiverMode = 6"}},
        {"the flag set again",
         {"write", "gps", "useAsSurveyed=1"},
         0,
         {"useAsSurveyed = 1", "receiverMode = 6"}},
        {"with the unit in receiver mode 6 the flag is cleared on its own",
         {"write", "gps", "useAsSurveyed=0"},
         0,
         {"useAsSurveyed = 0", "receiverMode = 6"}},
        {"coordinates at their ends",
         {"write", "gps", "latitude=-90", "longitude=180", "altitude=-2147483648"},
         0,
         {"latitude = -90.0 degrees", "longitude = 180.0 degrees", "altitude = -2147483648 cm"}},
        {"the self-survey time at its end",
         {"write", "gps", "selfSurveyTime=65535"},
         0,
         {"selfSurveyTime = 65535 h"}},
        {"a neighbour channel at its end",
         {"write", "system", "neighbour16=65535"},
         0,
         {"neighbour16 = 65535"}},
        {"RTD entries at their ends",
         {"write", "rtd", "ci15=65535", "delay15=-32768", "delay1=32767"},
         0,
         {"ci15 = 65535", "delay15 = -32768 ns", "delay1 = 32767 ns"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // --trace is added so that a refused write can be checked to have sent no item writes.
        std::vector<std::string> args{"--trace"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult write = cli(args);
        ASSERT_EQ(write.exitCode, c.exitCode) << write.err;
        // A refused write is checked only on stderr and on its trace. The loop then moves on
        // without reading, because the unit is meant to be unchanged. The dry-run case, whose
        // second word is "--dry-run", also ends here.
        if (c.exitCode != 0) {
            for (const auto& text : c.expected)
                EXPECT_NE(write.err.find(text), std::string::npos) << text << "\n" << write.err;
            EXPECT_EQ(itemsSent(write.err), Items{}) << "nothing is written";
            continue;
        }
        // The second word of a successful case is always the record's name, so the record that was
        // written is the one read back.
        const CliResult read = cli({"read", c.args[1]});
        ASSERT_EQ(read.exitCode, 0) << read.err;
        // A read shows "-90.0 degrees" where "-90" was given, so expected holds the text as
        // printed and not the value as typed.
        for (const auto& line : c.expected)
            EXPECT_NE(read.out.find(line + "\n"), std::string::npos) << line << "\n" << read.out;
    }
    // The refused writes left the unit as they found it, out of commissioning mode.
    EXPECT_EQ(cli({"mode"}).out, "mode 0x05 (measurement mode)\n");
}

TEST_F(CliRecordsTest, AValueNotTakenIsAJsonUsageError) {
    // The refusal comes before anything is sent, so this works against the fixture's unit without
    // changing it.
    const CliResult r = cli({"--json", "write", "gps", "useAsSurveyed=0"});
    EXPECT_EQ(r.exitCode, 2);
    // Only the start of the document is checked, since the reason after "not taken: " is checked
    // as plain text in the test above.
    EXPECT_EQ(r.out.rfind("{\"ok\":false,\"exitCode\":2,\"error\":\"write: useAsSurveyed=0 is not "
                          "taken: ",
                          0),
              0u)
        << r.out;
}

// The type record holds the simulator's fixed type name. The version record is only checked for
// the start of its JSON document, so its fields can change freely.
TEST_F(CliRecordsTest, ReadOnlyRecordsRead) {
    const CliResult type = cli({"read", "type"});
    EXPECT_EQ(type.exitCode, 0) << type.err;
    EXPECT_NE(type.out.find("lmuType = VAZOZ\n"), std::string::npos) << type.out;
    const CliResult version = cli({"--json", "read", "version"});
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_EQ(version.out.rfind("{\"ok\":true,\"record\":\"version\",\"fields\":{", 0), 0u)
        << version.out;
}

// Each case must end with usage exit code 2, and its message is checked as part of stderr.
TEST_F(CliRecordsTest, BadWritesStopBeforeAnythingIsSent) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // The duplicate case puts another field between the two gpsAntennaDelay words, so the check is
    // not limited to neighbouring words. A userName of 30 characters is one over the limit of 29.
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
        {{"write", "rf", "gpsAntennaDelay=1", "frameClockDelay=2", "gpsAntennaDelay=1"},
         "gpsAntennaDelay is given more than once"},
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
    // No simulator runs on port 31, so the dry run can only work from its own defaults. --dry-run
    // here comes after the record name.
    const CliResult r = runCli(runtime, {"--port", "31", "write", "system", "--dry-run",
                                         "frameNumberOffset=300", "timeSlotOffset=5"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The two item writes, 0x2005 for frameNumberOffset and 0x202F for timeSlotOffset, come in the
    // record's order. They are placed between two operation-0x12 requests that differ only in
    // their last byte, 01 and then 00.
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
    // find is used because a dry run prints more requests than the one each case names.
    for (const auto& c : cases) {
        // In the rf cases the encoding depends on the sign. gsmAntennaDelay=-15 goes out with 04
        // and four bytes, and 15 with 02 and two bytes.
        std::vector<std::string> args{"--port", "31", "write", "--dry-run"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult r = runCli(runtime, args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find(c.request), std::string::npos) << c.request << "\n" << r.out;
    }
}

// The error of the JSON document is the whole message stderr shows, every line of it.
TEST_F(CliRecordsTest, JsonFailuresAreJsonToo) {
    // With no simulator on port 31 the read fails with exit code 1. The --json document must still
    // carry that failure.
    const CliResult r = runCli(runtime, {"--port", "31", "--json", "read", "system"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out.rfind("{\"ok\":false,\"exitCode\":1,\"error\":", 0), 0u) << r.out;
    std::string lines;
    std::istringstream err(r.err);
    // The expected error is rebuilt from stderr. The "orvento-cli: " prefix is cut from each line,
    // and the lines are joined with a JSON-escaped newline. For example, the stderr lines
    // "orvento-cli: a" and "orvento-cli: b" become "a\\nb". The cut assumes that every stderr line
    // carries the prefix.
    for (std::string line; std::getline(err, line);)
        lines += (lines.empty() ? "" : "\\n") + line.substr(std::string("orvento-cli: ").size());
    EXPECT_EQ(r.out, "{\"ok\":false,\"exitCode\":1,\"error\":\"" + lines + "\"}\n");
    // Port number 31 shows up in the message as COM31.
    EXPECT_NE(r.out.find("(COM31)"), std::string::npos) << r.out;
}

// A request the unit refuses ends the command with the field, the item and the unit's status.
TEST(CliRefusalTest, ARefusalNamesTheFieldAndTheUnitsStatus) {
    // faults is handed to the simulator's --faults option. Its hex part matches the start of a
    // request, so "840605200A" is the gsmAntennaDelay write that the dry run prints as 84 06 05 20
    // 0A.
    struct Case {
        const char* faults;
        std::vector<std::string> command;
        const char* err;
    };
    // In the first case gpsAntennaDelay (item 0x2007) goes out first and is taken, and
    // gsmAntennaDelay (item 0x200A) is refused. So the error names the latter. The rtd read covers
    // ci1 to ci15 and delay1 to delay15, which is 15 + 15 = 30 fields.
    const Case cases[] = {
        {"status=05/840605200A",
         {"write", "rf", "gsmAntennaDelay=-15", "gpsAntennaDelay=3"},
         "orvento-cli: write: the unit refused to write gsmAntennaDelay (item 0x200A): status "
         "0x05\n"},
        {"reject/8406052007",
         {"write", "rf", "gpsAntennaDelay=3"},
         "orvento-cli: write: the unit rejected the request to write gpsAntennaDelay (item "
         "0x2007)\n"},
        {"reject/8406120000",
         {"write", "rf", "gpsAntennaDelay=3"},
         "orvento-cli: write: the unit rejected the request to apply the update of the rf "
         "record\n"},
        {"status=01/840F1701002031",
         {"read", "rtd"},
         "orvento-cli: read: the unit refused to read ci1 to delay15 (30 fields, item 0x2031): "
         "status 0x01\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faults);
        // Each case gets a fresh folder and simulator so that one case's fault cannot affect the
        // next. runtime is declared before sim, so the simulator ends first.
        RuntimeFolder runtime;
        SimProcess sim(runtime, {"--port", "4", "--faults", c.faults});
        ASSERT_NE(sim.readLine().find("ready on"), std::string::npos) << sim.errText();
        std::vector<std::string> args{"--port", "4", "--yes"};
        args.insert(args.end(), c.command.begin(), c.command.end());
        const CliResult r = runCli(runtime, args);
        EXPECT_EQ(r.exitCode, 1);
        // stderr is compared whole, so a refusal adds no other line. The mode check afterwards
        // shows that the unit is back in mode 05 even though the command failed.
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(sim.command("mode"), "ok mode 05");
    }
}

}  // namespace
}  // namespace orvento::sim::test

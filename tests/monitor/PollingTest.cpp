/*
 * Checks the polling that the monitor views share through MonitorModel: when requests go out, and
 * how starting, stopping, hiding and losing the link change that. Most tests run the same steps
 * for each of the three models in kCases, each on a fresh rig. Requests are counted through the
 * rig's send queue, and redraws through the change callback.
 */
#include <gtest/gtest.h>

#include "monitor/ConstellationStatisticsModel.h"
#include "monitor/GpsStatusModel.h"
#include "monitor/InstallStatusModel.h"
#include "tests/monitor/MonitorRig.h"

namespace orvento::monitor::test {
namespace {

// The three views poll alike; each case names its model, its interval and its request.
struct PollCase {
    const char* name;
    std::function<std::unique_ptr<MonitorModel>(MonitorRig&)> make;
    std::chrono::milliseconds interval;
    const char* request;
};

// The GPS status model takes only the context, while the other two also take the string table.
const PollCase kCases[] = {
    {"GPS status", [](MonitorRig& r) { return std::make_unique<GpsStatusModel>(r.context()); },
     std::chrono::milliseconds(4500), "83 01 12 00 00"},
    {"installation status",
     [](MonitorRig& r) { return std::make_unique<InstallStatusModel>(r.context(), r.strings); },
     std::chrono::milliseconds(5000), "84 03 1B"},
    {"constellation statistics",
     [](MonitorRig& r) {
         return std::make_unique<ConstellationStatisticsModel>(r.context(), r.strings);
     },
     std::chrono::milliseconds(5000), "83 13 32 00 00"},
};

using Sent = std::vector<std::string>;

// A visible model asks once at start, not 1 ms before its interval, once at the interval, and then
// once per interval, so three intervals give three requests.
TEST(Polling, VisibleWindowPollsAtItsInterval) {
    for (const PollCase& c : kCases) {
        MonitorRig rig;
        auto model = c.make(rig);
        model->setVisible(true);
        model->start();
        EXPECT_EQ(rig.sent(), Sent{c.request}) << c.name << ": asks at start when visible";
        rig.loop.advance(c.interval - std::chrono::milliseconds(1));
        EXPECT_TRUE(rig.sent().empty()) << c.name;
        rig.loop.advance(std::chrono::milliseconds(1));
        EXPECT_EQ(rig.sent(), Sent{c.request}) << c.name;
        rig.loop.advance(c.interval * 3);
        EXPECT_EQ(rig.sent().size(), 3u) << c.name;
    }
}

// A hidden model stays registered, so polling() is true and answers still update it, yet it sends
// nothing in 30 s; once it is visible, a request goes out within the next interval.
TEST(Polling, HiddenWindowDoesNotPollButStillTakesAnswers) {
    MonitorRig rig;
    InstallStatusModel model(rig.context(), rig.strings);
    model.start();
    rig.loop.advance(std::chrono::seconds(30));
    EXPECT_TRUE(rig.sent().empty());
    EXPECT_TRUE(model.polling());
    rig.answer("84 03 1C 00 04 01 01 01");
    EXPECT_EQ(model.stateCell(1).text, "Locked");
    model.setVisible(true);
    rig.loop.advance(std::chrono::milliseconds(5000));
    EXPECT_EQ(rig.sent(), Sent{"84 03 1B"});
}

TEST(Polling, StopUnregistersAndEndsThePolls) {
    for (const PollCase& c : kCases) {
        MonitorRig rig;
        auto model = c.make(rig);
        model->setVisible(true);
        model->start();
        // Drains the start request, so only requests made after stop would be counted.
        rig.sent();
        model->stop();
        rig.loop.advance(c.interval * 4);
        EXPECT_TRUE(rig.sent().empty()) << c.name;
        EXPECT_FALSE(model->polling()) << c.name;
    }
}

TEST(Polling, DisconnectionStopsThePollsAndClears) {
    for (const PollCase& c : kCases) {
        MonitorRig rig;
        auto model = c.make(rig);
        int redraws = 0;
        model->setChangeCallback([&] { ++redraws; });
        model->setVisible(true);
        model->start();
        rig.sent();
        rig.linkLost();
        // Redraws are reset after the link loss, so the one redraw counted within the next
        // interval is the clearing; later intervals bring neither requests nor redraws.
        redraws = 0;
        rig.loop.advance(c.interval);
        EXPECT_FALSE(model->polling()) << c.name;
        EXPECT_EQ(redraws, 1) << c.name << ": cleared once";
        rig.loop.advance(c.interval * 4);
        EXPECT_TRUE(rig.sent().empty()) << c.name;
        EXPECT_EQ(redraws, 1) << c.name;
    }
}

TEST(Polling, RefreshOutsideCommissioningModeClearsWithoutSending) {
    MonitorRig rig;
    // Losing the link takes the handler out of commissioning mode, so refresh clears the rows with
    // one redraw and sends nothing.
    rig.linkLost();
    InstallStatusModel model(rig.context(), rig.strings);
    int redraws = 0;
    model.setChangeCallback([&] { ++redraws; });
    model.refresh();
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(model.stateCell(0).text, "?");
    EXPECT_TRUE(rig.sent().empty());
}

TEST(Polling, StartedTwiceRegistersOnce) {
    MonitorRig rig;
    GpsStatusModel model(rig.context());
    int redraws = 0;
    model.setChangeCallback([&] { ++redraws; });
    model.start();
    model.start();
    // The answer is built by hand; one redraw for it shows a single registration, and no redraw
    // after stop shows that stop removed it.
    std::vector<std::uint8_t> answer(50, 0);  // the short layout, every channel empty
    answer[0] = 0x83;
    answer[1] = 0x01;
    answer[2] = 0x13;
    answer[6] = 48;
    rig.answer(answer);
    EXPECT_EQ(redraws, 1);  // a second registration would bring a second copy
    model.stop();
    redraws = 0;
    rig.answer(answer);
    EXPECT_EQ(redraws, 0);
}

}  // namespace
}  // namespace orvento::monitor::test

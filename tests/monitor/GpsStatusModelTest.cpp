/*
 * Tests GpsStatusModel and the GpsPosition formatters. GpsAnswer builds 83 01 13 answers in either
 * of two layouts, chosen by the layout byte at 6. The model's test feeds them through MonitorRig
 * and checks channel cells, signal bars, position and time texts, which answers are dropped, and
 * clearing on a failure notice. It also checks the per-satellite C/N0 history over time.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "monitor/GpsPosition.h"
#include "monitor/GpsStatusModel.h"
#include "tests/monitor/MonitorRig.h"

namespace orvento::monitor::test {
namespace {

// A GPS status answer (83 01 13) as the unit builds it: the short layout ends after the C/N0
// bytes, the long one after the channel flags.
struct GpsAnswer {
    std::uint8_t status = 0;
    // A value above 48 selects the long layout. The default 49 does so and includes elevation,
    // azimuth and flags.
    std::uint8_t layout = 49;
    std::array<std::uint8_t, 12> satellites{};
    std::array<std::uint8_t, 12> cn0{};
    std::array<std::int16_t, 12> elevation{};
    std::array<std::int16_t, 12> azimuth{};
    std::array<std::uint8_t, 12> flags{};
    std::int32_t latitude = 0;
    std::int32_t longitude = 0;
    std::int32_t altitude = 0;
    std::uint8_t hour = 0, minute = 0, second = 0;

    // Offsets: status 3, layout 6, latitude 9, longitude 13 and altitude 17 as u32, and hour,
    // minute, second at 23 to 25. Then come 12 satellite ids from 26 and 12 C/N0 bytes from 38.
    // The long layout adds u16 elevations from 53, u16 azimuths from 77 and flags from 101, so the
    // last flag sits at 112 and the answer is 113 bytes.
    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> b(layout > 48 ? 113 : 50, 0);
        b[0] = 0x83;
        b[1] = 0x01;
        b[2] = 0x13;
        b[3] = status;
        b[6] = layout;
        putU32(b, 9, static_cast<std::uint32_t>(latitude));
        putU32(b, 13, static_cast<std::uint32_t>(longitude));
        putU32(b, 17, static_cast<std::uint32_t>(altitude));
        b[23] = hour;
        b[24] = minute;
        b[25] = second;
        for (std::size_t i = 0; i < 12; ++i) {
            b[26 + i] = satellites[i];
            b[38 + i] = cn0[i];
            if (layout <= 48) continue;
            putU16(b, 53 + 2 * i, static_cast<std::uint16_t>(elevation[i]));
            putU16(b, 77 + 2 * i, static_cast<std::uint16_t>(azimuth[i]));
            b[101 + i] = flags[i];
        }
        return b;
    }
};

class GpsStatusModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        model.setChangeCallback([this] { ++redraws; });
        model.start();
    }
    MonitorRig rig;
    GpsStatusModel model{rig.context()};
    int redraws = 0;
};

TEST_F(GpsStatusModelTest, RequestIsFiveBytesOnTheGpsObject) {
    model.setVisible(true);
    model.refresh();
    EXPECT_EQ(rig.sent(), std::vector<std::string>{"83 01 12 00 00"});
}

// C/N0 75 is clamped to 60 both in the stored channel and in the text, and 60 gives the full bar.
TEST_F(GpsStatusModelTest, Cn0AboveSixtyIsShownAsSixtyWithAFullBar) {
    GpsAnswer a;
    a.satellites[0] = 7;
    a.cn0[0] = 75;
    a.flags[0] = 1;
    rig.answer(a.bytes());
    EXPECT_EQ(model.channels()[0].cn0, 60);
    EXPECT_EQ(model.cn0Cell(0).text, "60 dBHz");
    EXPECT_EQ(model.barPercent(0), 100);
    EXPECT_EQ(model.barColour(0), CellColour::Good);
}

// Which channels are weak: in the short layout by the C/N0 threshold, in the long one by the
// channel's usable flag alone.
TEST_F(GpsStatusModelTest, WeakChannelsByLayout) {
    struct Case {
        const char* name;
        std::uint8_t layout;
        std::uint8_t cn0;
        std::uint8_t flags;
        bool weak;
    };
    const Case cases[] = {
        {"short layout, C/N0 26", 48, 26, 0, true},
        {"short layout, C/N0 27", 48, 27, 0, false},
        {"short layout ignores the flag", 48, 40, 1, false},
        {"long layout, flag clear", 49, 40, 0, true},
        {"long layout, flag set, low C/N0", 49, 20, 1, false},
        {"long layout, other bits only", 60, 40, 0xFE, true},
    };
    for (const Case& c : cases) {
        GpsAnswer a;
        a.layout = c.layout;
        a.satellites[3] = 12;
        a.cn0[3] = c.cn0;
        a.flags[3] = c.flags;
        rig.answer(a.bytes());
        // extended() follows the layout byte alone, and the weak state sets both the C/N0 text
        // colour and the bar colour. In the long layout only bit 0 of the flags counts, so 0xFE is
        // weak.
        EXPECT_EQ(model.extended(), c.layout > 48) << c.name;
        EXPECT_EQ(model.weak(3), c.weak) << c.name;
        EXPECT_EQ(model.cn0Cell(3).colour, c.weak ? CellColour::Bad : CellColour::WindowText)
            << c.name;
        EXPECT_EQ(model.barColour(3), c.weak ? CellColour::Bad : CellColour::Good) << c.name;
    }
}

TEST_F(GpsStatusModelTest, ShortLayoutShowsNoAngles) {
    GpsAnswer extended;
    extended.satellites[0] = 5;
    extended.cn0[0] = 40;
    extended.elevation[0] = 6109;  // 35.00 degrees
    extended.azimuth[0] = 15708;
    rig.answer(extended.bytes());
    EXPECT_EQ(model.elevationCell(0).text, "35.00\xC2\xB0");
    EXPECT_EQ(model.azimuthCell(0).text, "90.00\xC2\xB0");

    // The same angles sent in the short layout show "--°", since that layout carries no angle
    // bytes.
    GpsAnswer compact = extended;
    compact.layout = 48;
    rig.answer(compact.bytes());
    EXPECT_EQ(model.elevationCell(0).text, "--\xC2\xB0");
    EXPECT_EQ(model.azimuthCell(0).text, "--\xC2\xB0");
}

TEST_F(GpsStatusModelTest, CellTextsOfEmptyAndTrackedChannels) {
    GpsAnswer a;
    a.satellites[1] = 23;
    a.cn0[1] = 44;
    a.flags[1] = 1;
    // Rows are numbered from 1. An empty channel (id 0) shows "---" and "-- dBHz". An elevation of
    // 0 shows "--°", while a negative azimuth keeps its sign.
    a.elevation[1] = 0;  // 0 degrees is possible, but reads as "none"
    a.azimuth[1] = -15708;
    rig.answer(a.bytes());
    EXPECT_EQ(model.rowText(0), "1");
    EXPECT_EQ(model.rowText(11), "12");
    EXPECT_EQ(model.idCell(0).text, "---");
    EXPECT_EQ(model.cn0Cell(0).text, "-- dBHz");
    EXPECT_EQ(model.idCell(1).text, "23");
    EXPECT_EQ(model.cn0Cell(1).text, "44 dBHz");
    EXPECT_EQ(model.elevationCell(1).text, "--\xC2\xB0");
    EXPECT_EQ(model.azimuthCell(1).text, "-90.00\xC2\xB0");
    // 44 of the 60 dBHz maximum is 73.3 %, shown as 73.
    EXPECT_EQ(model.barPercent(1), 73);
}

TEST_F(GpsStatusModelTest, PositionAltitudeAndTime) {
    GpsAnswer a;
    a.latitude = -601020345;
    a.longitude = 245615000;
    a.altitude = 12345;
    a.hour = 7;
    a.minute = 5;
    a.second = 9;
    rig.answer(a.bytes());
    // The packed value splits into decimal digit groups, so 601020345 reads as 60°, 10', 20.345".
    // The sign chooses S, and latitude degrees take two digits while longitude degrees take three.
    // In decimal degrees that is 60 + 10/60 + 20.345/3600 = 60.172318, negated.
    EXPECT_EQ(model.latitudeText(),
              "S 60\xC2\xB0"
              "10'20.345\"");
    EXPECT_EQ(model.longitudeText(),
              "E 024\xC2\xB0"
              "56'15.000\"");
    // Altitude is in hundredths of a metre, so 12345 shows as 123.45 m; setMetric(false) switches
    // the text to feet.
    EXPECT_EQ(model.altitudeText(), "123.45 m ");
    EXPECT_EQ(model.timeText(), "07:05:09");
    EXPECT_NEAR(model.currentLatitude(), -60.172318, 1e-6);
    EXPECT_NEAR(model.currentLongitude(), 24.9375, 1e-9);
    EXPECT_DOUBLE_EQ(model.currentAltitude(), 123.45);
    model.setMetric(false);
    EXPECT_EQ(model.altitudeText(), "405.01 ft ");
}

TEST_F(GpsStatusModelTest, AnswersThatAreNotShown) {
    GpsAnswer good;
    good.satellites[0] = 9;
    good.cn0[0] = 33;
    rig.answer(good.bytes());
    const int shown = redraws;

    // A non-zero status, object byte 0x12 instead of 0x01, and a bare three-byte head are each
    // dropped, and none of them changes the shown id.
    GpsAnswer refused = good;
    refused.status = 1;
    refused.satellites[0] = 11;
    rig.answer(refused.bytes());
    auto otherObject = good.bytes();
    otherObject[1] = 0x12;
    otherObject[26] = 11;
    rig.answer(otherObject);
    rig.answer("83 01 13");

    EXPECT_EQ(redraws, shown);
    EXPECT_EQ(model.idCell(0).text, "9");
}

TEST_F(GpsStatusModelTest, ShortMessageKeepsWhatWasReadWithoutRedrawing) {
    GpsAnswer a;
    a.layout = 49;
    a.satellites = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    a.cn0.fill(30);
    a.elevation[0] = 1234;
    a.azimuth[0] = 2345;
    a.latitude = 1;
    auto bytes = a.bytes();
    // At 60 bytes, channel 0's id and its elevation at 53 are stored, but its azimuth at 77 stays
    // 0. Channel 1's id and the latitude, though inside the 60 bytes, also stay 0. The model
    // therefore reads channel by channel and the position after the channels, stopping at the
    // first missing field without a redraw.
    bytes.resize(60);  // channel 0's azimuth (at 77) is missing
    rig.answer(bytes);
    EXPECT_EQ(redraws, 0);
    EXPECT_EQ(model.channels()[0].satelliteId, 1);
    EXPECT_EQ(model.channels()[0].elevation, 1234);  // read before the message ended
    EXPECT_EQ(model.channels()[0].azimuth, 0);
    EXPECT_EQ(model.channels()[1].satelliteId, 0);
    EXPECT_EQ(model.latitude(), 0);
}

TEST_F(GpsStatusModelTest, FailureNoticeClearsToPlaceholders) {
    GpsAnswer a;
    a.satellites[0] = 9;
    a.cn0[0] = 33;
    a.latitude = 601020345;
    a.hour = 12;
    rig.answer(a.bytes());
    // The notice 0x830112 matches the request's bytes 83 01 12. It resets the channels, position,
    // altitude and time to their zero-value texts.
    rig.failureNotice(0x830112);
    EXPECT_EQ(model.idCell(0).text, "---");
    EXPECT_EQ(model.cn0Cell(0).text, "-- dBHz");
    EXPECT_EQ(model.latitudeText(),
              "N 00\xC2\xB0"
              "00'00.000\"");
    EXPECT_EQ(model.longitudeText(),
              "E 000\xC2\xB0"
              "00'00.000\"");
    EXPECT_EQ(model.altitudeText(), "0.00 m ");
    EXPECT_EQ(model.timeText(), "00:00:00");
}

TEST_F(GpsStatusModelTest, HistoryKeepsTenMinutesPerSatellite) {
    GpsAnswer a;
    a.satellites[0] = 4;
    a.satellites[1] = 17;
    a.cn0[0] = 30;
    a.cn0[1] = 45;
    rig.answer(a.bytes());
    // Satellite 17 drops out of the second answer. When the third answer comes 11 minutes after
    // the first, satellite 4's first sample is gone, leaving two. Satellite 17's entry is removed
    // entirely once its only sample ages out.
    rig.loop.advance(std::chrono::minutes(6));
    a.satellites[1] = 0;  // 17 set
    a.cn0[0] = 32;
    rig.answer(a.bytes());
    ASSERT_EQ(model.history().at(4).size(), 2u);
    EXPECT_EQ(model.history().at(4).back().cn0, 32);
    rig.loop.advance(std::chrono::minutes(5));
    rig.answer(a.bytes());
    EXPECT_EQ(model.history().at(4).size(), 2u);  // the first sample is 11 minutes old
    EXPECT_EQ(model.history().count(17), 0u);
}

TEST(GpsPosition, PackedAngles) {
    struct Case {
        std::int32_t packed;
        const char* latitude;
        const char* longitude;
        double degrees;
    };
    // The most negative int32 goes through the same digit split, giving 214 degrees, 74 minutes
    // and 83.648 seconds.
    const Case cases[] = {
        {-601020345,
         "S 60\xC2\xB0"
         "10'20.345\"",
         "W 060\xC2\xB0"
         "10'20.345\"",
         -60.1723180},
        {0,
         "N 00\xC2\xB0"
         "00'00.000\"",
         "E 000\xC2\xB0"
         "00'00.000\"",
         0.0},
        {1795959999,
         "N 179\xC2\xB0"
         "59'59.999\"",
         "E 179\xC2\xB0"
         "59'59.999\"",
         179.9999997},
        {-2147483647 - 1,
         "S 214\xC2\xB0"
         "74'83.648\"",
         "W 214\xC2\xB0"
         "74'83.648\"",
         -215.2565689},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(latitudeText(c.packed), c.latitude) << c.packed;
        EXPECT_EQ(longitudeText(c.packed), c.longitude) << c.packed;
        EXPECT_NEAR(decimalDegrees(c.packed), c.degrees, 1e-6) << c.packed;
    }
}

TEST(GpsPosition, AltitudeInMetresAndFeet) {
    // Metre values keep their sign and two decimals, and 100 hundredths of a metre, 1 m, shows as
    // 3.28 ft.
    EXPECT_EQ(altitudeText(-1234, true), "-12.34 m ");
    EXPECT_EQ(altitudeText(100, false), "3.28 ft ");
    EXPECT_EQ(altitudeText(0, false), "0.00 ft ");
}

}  // namespace
}  // namespace orvento::monitor::test

/*
 * Tests the RF record, object 0x06, on a played unit. Tests cover how each readable item is
 * decoded and how a short answer fails a read with 0x8009 and 0. They also cover ReadAll's six
 * requests and writes that end with 0x800A and 1. The table-driven tests build a fresh rig for
 * each case, so no state carries over between cases.
 */
#include <gtest/gtest.h>

#include <limits>

#include "ParameterRig.h"
#include "records/RFData.h"

namespace orvento::records {
namespace {

using test::Note;
using Rig = test::ParameterRig<CRFData>;

// Every item read on its own: the request, and the field it fills.
TEST(RFDataRead, EachItemsRequestAndDecoding) {
    // The GSM antenna delay is the first word minus the second. For example, 00 14 00 05 gives 20
    // - 5 = 15, and 00 00 FF FF gives 0 - 65535. Every other item is one unsigned word, so FF FE
    // reads as 65534.
    const struct {
        std::uint16_t item;
        const char* request;
        const char* value;
        // Pointer to the const getter this case checks; it is called on the record after the
        // answer is served.
        int (CRFData::*field)() const;
        int expected;
    } cases[] = {
        {0x2001, "84 06 17 01 00 20 01", "81 23", &CRFData::dacValue, 0x8123},
        {0x2006, "84 06 17 01 00 20 06", "FF FE", &CRFData::atCorrection, 65534},
        {0x2007, "84 06 17 01 00 20 07", "01 F4", &CRFData::gpsAntennaDelay, 500},
        {0x2008, "84 06 17 01 00 20 08", "07 D0", &CRFData::frameClockDelay, 2000},
        {0x2009, "84 06 17 01 00 20 09", "00 01", &CRFData::extFrameClockDelay, 1},
        {0x200A, "84 06 17 01 00 20 0A", "00 00 00 0F", &CRFData::gsmAntennaDelay, -15},
        {0x200A, "84 06 17 01 00 20 0A", "00 0F 00 00", &CRFData::gsmAntennaDelay, 15},
        {0x200A, "84 06 17 01 00 20 0A", "00 00 FF FF", &CRFData::gsmAntennaDelay, -65535},
        {0x200A, "84 06 17 01 00 20 0A", "FF FF 00 00", &CRFData::gsmAntennaDelay, 65535},
        {0x200A, "84 06 17 01 00 20 0A", "00 14 00 05", &CRFData::gsmAntennaDelay, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Rig rig;
        ASSERT_TRUE(rig.record->Read({c.item}));
        EXPECT_EQ(rig.serve({{c.item, c.value}}), std::vector<std::string>{c.request});
        EXPECT_EQ(rig.subscriber.notes, (std::vector<Note>{{0x8009, 1}}));
        EXPECT_EQ(((*rig.record).*c.field)(), c.expected);
    }
}

// Each value is too short: one byte for the DAC value, none for the GPS delay, and one word where
// the GSM delay needs two. The record then keeps its defaults, 0 for the GSM delay and 0x8000 for
// the DAC value.
TEST(RFDataRead, AValueTooShortFailsTheRead) {
    const struct {
        std::uint16_t item;
        const char* value;
    } cases[] = {{0x2001, "80"}, {0x2007, ""}, {0x200A, "00 0F"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        Rig rig;
        ASSERT_TRUE(rig.record->Read({c.item}));
        rig.sent();
        rig.readAnswer(c.item, c.value);
        EXPECT_EQ(rig.subscriber.notes, (std::vector<Note>{{0x8009, 0}}));
        EXPECT_EQ(rig.record->gsmAntennaDelay(), 0);
        EXPECT_EQ(rig.record->dacValue(), 0x8000);
    }
}

// Each answer draws the next request, in item order: 0x2001, then 0x2006 to 0x200A. The last
// value, 00 00 00 06, decodes as 0 - 6.
TEST(RFDataRead, ReadAllAsksForAllSixItemsInOrder) {
    Rig rig;
    ASSERT_TRUE(rig.record->ReadAll());
    const auto requests = rig.serve({{0x2001, "7F FF"},
                                     {0x2006, "00 02"},
                                     {0x2007, "00 03"},
                                     {0x2008, "00 04"},
                                     {0x2009, "00 05"},
                                     {0x200A, "00 00 00 06"}});
    EXPECT_EQ(requests, (std::vector<std::string>{"84 06 17 01 00 20 01", "84 06 17 01 00 20 06",
                                                  "84 06 17 01 00 20 07", "84 06 17 01 00 20 08",
                                                  "84 06 17 01 00 20 09", "84 06 17 01 00 20 0A"}));
    EXPECT_EQ(rig.subscriber.notes, (std::vector<Note>{{0x8009, 1}}));
    const CRFData& r = *rig.record;
    EXPECT_EQ(std::vector<int>({r.dacValue(), r.atCorrection(), r.gpsAntennaDelay(),
                                r.frameClockDelay(), r.extFrameClockDelay(), r.gsmAntennaDelay()}),
              std::vector<int>({0x7FFF, 2, 3, 4, 5, -6}));
}

// A delay of zero or more goes out as one word, length 2. A negative delay goes out as a zero word
// followed by its magnitude, length 4. Read back through first-minus-second, either form gives the
// same value.
TEST(RFDataWrite, GsmAntennaDelayIsOneWordOrAZeroWordAndTheMagnitude) {
    const struct {
        int ns;
        const char* request;
    } cases[] = {
        {15, "84 06 05 20 0A 02 00 0F"},
        {0, "84 06 05 20 0A 02 00 00"},
        {-15, "84 06 05 20 0A 04 00 00 00 0F"},
        {65535, "84 06 05 20 0A 02 FF FF"},
        {-65535, "84 06 05 20 0A 04 00 00 FF FF"},
        // Outside the range callers keep to: defined, wrapped to 16 bits.
        {std::numeric_limits<int>::min(), "84 06 05 20 0A 04 00 00 00 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ns);
        Rig rig;
        rig.record->setGsmAntennaDelay(c.ns);
        EXPECT_EQ(rig.record->gsmAntennaDelay(), c.ns);
        EXPECT_EQ(rig.writeQueued(), std::vector<std::string>{c.request});
        EXPECT_EQ(rig.subscriber.notes, (std::vector<Note>{{0x800A, 1}}));
    }
}

// The queue keeps the order of the setter calls, but WriteAll sends the four writable items in
// item order between begin and end update. The -20 delay goes out as a zero word plus 0x14, and
// afterwards the record is no longer modified.
TEST(RFDataWrite, SettersQueueTheirItemsAndWriteAllSendsTheFourWritable) {
    Rig rig;
    CRFData& r = *rig.record;
    r.setFrameClockDelay(2000);
    r.setGpsAntennaDelay(500);
    r.setExtFrameClockDelay(1);
    r.setGsmAntennaDelay(-20);
    EXPECT_TRUE(r.IsModified());
    EXPECT_EQ(r.writeQueue(), (std::vector<std::uint16_t>{0x2008, 0x2007, 0x2009, 0x200A}));
    EXPECT_EQ(r.frameClockDelay(), 2000);
    EXPECT_EQ(r.gpsAntennaDelay(), 500);
    EXPECT_EQ(r.extFrameClockDelay(), 1);

    ASSERT_TRUE(r.WriteAll());
    EXPECT_EQ(rig.serve(),
              (std::vector<std::string>{"84 06 12 00 01", "84 06 05 20 07 02 01 F4",
                                        "84 06 05 20 08 02 07 D0", "84 06 05 20 09 02 00 01",
                                        "84 06 05 20 0A 04 00 00 00 14", "84 06 12 00 00"}));
    EXPECT_EQ(rig.subscriber.notes, (std::vector<Note>{{0x800A, 1}}));
    EXPECT_FALSE(r.IsModified());
}

// QueueItem accepts the read-only DAC value and AT correction, yet the write sends only the GPS
// delay.
TEST(RFDataWrite, TheReadOnlyValuesAreNeverSent) {
    Rig rig;
    rig.record->QueueItem(CRFData::kDacValue);
    rig.record->QueueItem(CRFData::kAtCorrection);
    rig.record->setGpsAntennaDelay(7);
    EXPECT_EQ(rig.writeQueued(), std::vector<std::string>{"84 06 05 20 07 02 00 07"});
    EXPECT_EQ(rig.subscriber.notes, (std::vector<Note>{{0x800A, 1}}));
}

}  // namespace
}  // namespace orvento::records

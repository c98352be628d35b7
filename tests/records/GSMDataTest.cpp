/*
 * Checks CGSMData, whose single item 0x2004 holds one band byte. ReadAll requests it and decodes
 * any value from 0 to 255, while an empty value fails with 0x8007 carrying 0. setBand queues the
 * item so it can be written alone or inside the bracket that WriteAll adds.
 */
#include <gtest/gtest.h>

#include "ParameterRig.h"
#include "records/GSMData.h"

namespace orvento::records {
namespace {

using test::Note;
using Rig = test::ParameterRig<CGSMData>;

TEST(GSMData, ReadsTheBandByte) {
    for (const auto& [value, band] : {std::pair{"00", 0}, {"01", 1}, {"FF", 255}}) {
        SCOPED_TRACE(value);
        Rig rig;
        ASSERT_TRUE(rig.record->ReadAll());
        EXPECT_EQ(rig.serve({{0x2004, value}}), std::vector<std::string>{"84 05 17 01 00 20 04"});
        EXPECT_EQ(rig.subscriber.notes, (std::vector<Note>{{0x8007, 1}}));
        EXPECT_EQ(rig.record->band(), band);
    }
}

TEST(GSMData, AnEmptyValueFailsTheRead) {
    Rig rig;
    ASSERT_TRUE(rig.record->ReadAll());
    rig.sent();
    rig.readAnswer(0x2004, "");
    EXPECT_EQ(rig.subscriber.notes, (std::vector<Note>{{0x8007, 0}}));
    EXPECT_EQ(rig.record->band(), 0);
}

TEST(GSMData, SetterQueuesTheBandAndWriteAllBracketsIt) {
    Rig rig;
    EXPECT_EQ(rig.record->band(), 0);
    rig.record->setBand(1);
    EXPECT_TRUE(rig.record->IsModified());
    EXPECT_EQ(rig.record->writeQueue(), std::vector<std::uint16_t>{0x2004});
    EXPECT_EQ(rig.writeQueued(), std::vector<std::string>{"84 05 05 20 04 01 01"});
    EXPECT_EQ(rig.subscriber.notes, (std::vector<Note>{{0x8008, 1}}));

    ASSERT_TRUE(rig.record->WriteAll());
    EXPECT_EQ(rig.serve(), (std::vector<std::string>{"84 05 12 00 01", "84 05 05 20 04 01 01",
                                                     "84 05 12 00 00"}));
    // Each completed write, whether single or bracketed, adds one 0x8008 notice carrying 1.
    EXPECT_EQ(rig.subscriber.notes, (std::vector<Note>{{0x8008, 1}, {0x8008, 1}}));
}

}  // namespace
}  // namespace orvento::records

// The service's table that rebuilds unit messages from requests, checked both ways against the
// remote driver's own translation and against the simulated unit's items.

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "ItemCatalogue.h"
#include "RequestMapping.h"
#include "core/Hex.h"
#include "link/HaldeTranslation.h"

namespace orvento::halde {
namespace {

// The remote driver's side of the layout: its translation tables and how it builds a request and
// takes a reply apart.
std::uint8_t driverForward(std::uint8_t type, std::uint8_t operation) {
    return link::translateForward(type, operation);
}

Bytes driverRequest(const Bytes& record) {
    return link::haldeRequest(record);
}

Bytes driverRecord(const Bytes& record, const Bytes& reply) {
    return link::haldeRecord(record, reply);
}

Bytes hex(std::string_view text) {
    return core::parseHex(text).value();
}

TEST(HaldeMappingTest, TheTableHoldsEveryPairOfBothTranslationTablesOnce) {
    std::set<std::pair<std::uint8_t, std::uint8_t>> seen;  // (type, operation)
    for (const link::UnitOperation& row : link::kUnitOperations) {
        SCOPED_TRACE(std::string(row.name));
        EXPECT_TRUE(row.type == link::kParameterMessage || row.type == link::kMonitoringMessage);
        // Rows that share an operation (reset and activation, BER and search) are one pair.
        std::vector<link::OperationPair> pairs{row.request};
        if (row.answer) pairs.push_back(*row.answer);
        for (const link::OperationPair& pair : pairs) {
            seen.insert({row.type, pair.record});
            EXPECT_EQ(driverForward(row.type, pair.record), pair.service);
            EXPECT_EQ(serviceOperation(row.type, pair.record), pair.service);
        }
    }
    const auto parameter = link::operationTable(true);
    const auto monitoring = link::operationTable(false);
    EXPECT_EQ(seen.size(), parameter.size() + monitoring.size());
    for (const link::OperationPair& p : parameter) {
        EXPECT_TRUE(seen.contains({0x84, p.record}));
    }
    for (const link::OperationPair& p : monitoring) {
        EXPECT_TRUE(seen.contains({0x83, p.record}));
    }

    // The service value alone tells the table: the two tables share no service value.
    for (const link::OperationPair& a : parameter) {
        for (const link::OperationPair& b : monitoring) {
            EXPECT_NE(a.service, b.service);
        }
    }
}

TEST(HaldeMappingTest, ServiceValuesTranslateLikeTheDriver) {
    // Every type but 0x84 goes through the monitoring table; values in no table pass unchanged.
    for (const std::uint8_t type : std::array<std::uint8_t, 4>{0x84, 0x83, 0x00, 0x85}) {
        for (int op = 0; op < 256; ++op) {
            const auto operation = static_cast<std::uint8_t>(op);
            EXPECT_EQ(serviceOperation(type, operation), driverForward(type, operation))
                << "type " << int(type) << " operation " << op;
        }
    }
}

// Every request the program sends, as the driver sends it, rebuilt into the unit message the
// service hands the unit.
TEST(HaldeMappingTest, RequestsAreRebuiltIntoTheirUnitMessages) {
    struct Case {
        const char* name;
        const char* record;   // as the program builds it
        const char* rebuilt;  // what the unit gets
    };
    const Case cases[] = {
        {"LMU type read", "84 09 17 01 00 30 05", "84 09 17 01 00 30 05"},
        {"GPS set-up read", "84 04 17 01 00 20 0C", "84 04 17 01 00 20 0C"},
        {"activation image name read", "84 0C 17 01 00 00 08", "84 0C 17 01 00 00 08"},
        {"serial number read through object 0", "84 00 17 01 00 40 06", "84 09 17 01 00 40 06"},
        {"software version read through object 16", "84 10 17 01 00 00 01", "84 09 17 01 00 00 01"},
        {"clock timing read", "84 10 17 01 00 20 12", "84 10 17 01 00 20 12"},
        {"system write", "84 07 05 20 05 04 01 2C 01 2C", "84 07 05 20 05 04 01 2C 01 2C"},
        {"user text write", "84 08 05 40 03 03 61 62 00", "84 08 05 40 03 03 61 62 00"},
        {"begin update", "84 07 12 00 01", "84 07 12 00 01"},
        {"end update on another object", "84 04 12 00 00", "84 07 12 00 00"},
        {"installation status", "84 03 1B", "84 03 1B"},
        {"download erase", "84 0B 30 01 00 00 00 00 00 00 00 00 00 00",
         "84 0B 30 01 00 00 00 00 00 00 00 00 00 00"},
        {"download segment", "84 0B 32 00 01 00 02 AB CD 11 22",
         "84 0B 32 00 01 00 02 AB CD 11 22"},
        {"download end", "84 0B 34 12 34 06 61 2E 62 69 6E 00",
         "84 0B 34 12 34 06 61 2E 62 69 6E 00"},
        {"activation", "84 0C 36 06 61 2E 62 69 6E 00", "84 0C 36 06 61 2E 62 69 6E 00"},
        {"activation of an empty name", "84 0C 36 01 00", "84 0C 36 01 00"},
        {"reset", "84 0D 36 00", "84 0D 36 00"},
        {"mode query", "83 00 21 00", "83 00 21 00"},
        {"enter commissioning mode", "83 00 21 03", "83 00 21 03"},
        {"leave commissioning mode", "83 00 21 01", "83 00 21 01"},
        {"receiver mode query", "83 02 21 00", "83 00 21 00"},
        {"stop measurements", "83 02 21 03", "83 00 21 03"},
        {"GPS status", "83 01 12 00 00", "83 01 12 00 00"},
        {"constellation log position", "83 12 12 00 00", "83 01 12 00 00"},
        {"search poll", "83 02 14 00 C0", "83 02 14 00 C0"},
        {"search start with list", "83 02 14 00 02 00 10 00 20", "83 02 14 00 02 00 10 00 20"},
        {"search start with no channel", "83 02 14 00 00", "83 02 14 00 00"},
        {"BER start", "83 0E 14 00 E0 00 10 00 00", "83 0E 14 00 E0 00 10 00 00"},
        {"BER stop", "83 0E 14 00 D0", "83 0E 14 00 D0"},
        {"BER poll", "83 0E 14 00 F0", "83 0E 14 00 F0"},
        {"measurement report", "83 02 03 01", "83 02 03 01"},
        {"constellation history", "83 12 30 00 00", "83 12 30 00 00"},
        {"constellation statistics", "83 13 32 00 00", "83 13 32 00 00"},
    };
    std::set<const link::UnitOperation*> used;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes request = driverRequest(hex(c.record));
        const RebuiltMessage rebuilt = unitMessageFor(request);
        ASSERT_EQ(core::toHex(rebuilt.message), core::toHex(hex(c.rebuilt))) << rebuilt.error;
        // And back: the rebuilt message travels as the same request.
        EXPECT_EQ(core::toHex(driverRequest(rebuilt.message)), core::toHex(request));
        used.insert(rebuilt.row);
    }
    // The cases reach every request row of the table.
    for (const link::UnitOperation& row : link::kUnitOperations) {
        if (row.sent) {
            EXPECT_TRUE(used.contains(&row)) << row.name;
        }
    }
}

TEST(HaldeMappingTest, RequestsTheServiceCannotRebuildAreRefused) {
    struct Case {
        const char* name;
        const char* request;
        const char* why;
    };
    const Case cases[] = {
        {"empty", "", "a request is"},
        {"lead alone", "53", "a request is"},
        {"reply lead", "54 03 00", "a request is"},
        {"an answer's operation", "53 57 01 00 30 05", "not a request"},
        {"an answer two requests share", "53 64 00 0E", "not a request"},
        {"an operation no message carries", "53 65 00", "carried by no unit message"},
        {"the answer no message carries", "53 69 00", "carried by no unit message"},
        {"a value in neither table", "53 99 00", "names no unit message"},
        {"read of an unknown item", "53 54 01 00 12 34", "item 0x1234"},
        {"read without an item", "53 54 01 00", "names no item"},
        {"write with half an item", "53 53 20", "names no item"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RebuiltMessage rebuilt = unitMessageFor(hex(c.request));
        EXPECT_TRUE(rebuilt.message.empty());
        EXPECT_NE(rebuilt.error.find(c.why), std::string::npos) << rebuilt.error;
    }
}

// The unit's answer goes back as a reply that the driver turns into the answer again, with the
// type and object of the record it sent.
TEST(HaldeMappingTest, AnswersGoBackAsRepliesTheDriverUnderstands) {
    struct Case {
        const char* name;
        const char* record;  // as the program sent it
        const char* answer;  // as the unit answered the rebuilt message
        const char* reply;
        const char* handedBack;
    };
    const Case cases[] = {
        {"item read", "84 09 17 01 00 30 05", "84 09 18 01 00 30 05 0A 00 56 41 5A 4F 5A 00",
         "54 57 01 00 30 05 0A 00 56 41 5A 4F 5A 00",
         "84 09 18 01 00 30 05 0A 00 56 41 5A 4F 5A 00"},
        {"read through another object", "84 00 17 01 00 40 06", "84 09 18 01 00 40 06 05 00 41",
         "54 57 01 00 40 06 05 00 41", "84 00 18 01 00 40 06 05 00 41"},
        {"write refused", "84 07 05 20 05 01 01", "84 07 F0 05", "54 F0 05", "84 07 F0 05"},
        {"transaction", "84 04 12 00 01", "84 07 13 00 01 00", "54 02 00 01 00",
         "84 04 13 00 01 00"},
        {"mode", "83 02 21 03", "83 00 22 00 01", "54 04 00 01", "83 02 22 00 01"},
        {"BER", "83 0E 14 00 F0", "83 0E 15 00 0E 00 00 01 00 00 00",
         "54 64 00 0E 00 00 01 00 00 00", "83 0E 15 00 0E 00 00 01 00 00 00"},
        {"answer without operation", "84 09 17 01 00 30 05", "84 09", "54", "84 09"},
        {"reset followed by the unit's restart", "84 0D 36 00", "D0 01", "54", "84 0D"},
        {"restart indication with more bytes", "84 0D 36 00", "D0 01 00 60", "54", "84 0D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes record = hex(c.record);
        const RebuiltMessage rebuilt = unitMessageFor(driverRequest(record));
        ASSERT_FALSE(rebuilt.message.empty()) << rebuilt.error;
        const Bytes reply = replyFor(rebuilt.message, hex(c.answer));
        EXPECT_EQ(core::toHex(reply), core::toHex(hex(c.reply)));
        EXPECT_EQ(core::toHex(driverRecord(record, reply)), core::toHex(hex(c.handedBack)));
    }
}

// What a request does to the unit decides whether a session that does not hold it may send it.
TEST(HaldeMappingTest, RequestsAreToldApartByWhatTheyDoToTheUnit) {
    using enum UnitEffect;
    struct Case {
        const char* name;
        const char* record;
        UnitEffect effect;
    };
    const Case cases[] = {
        {"item read", "84 09 17 01 00 30 05", Reads},
        {"installation status", "84 03 1B 00", Reads},
        {"item write", "84 0A 05 30 02 02 00 63", Changes},
        {"begin update", "84 07 12 00 01", BeginsUpdate},
        {"end update", "84 07 12 00 00", EndsUpdate},
        {"update with another flag", "84 07 12 00 02", Changes},
        {"download initiate", "84 0B 30 00 00 10 00", Changes},
        {"download segment", "84 0B 32 00 01 AA", Changes},
        {"reset", "84 0D 36 00", Changes},
        {"software activation", "84 0C 36 03 41 42 43", Changes},
        {"mode query", "83 00 21 00", Reads},
        {"enter commissioning mode", "83 00 21 03", EntersCommissioning},
        {"GSM receiver's stop measurements", "83 02 21 03", EntersCommissioning},
        {"leave commissioning mode", "83 00 21 01", SetsMode},
        {"another mode", "83 00 21 05", SetsMode},
        {"BER start", "83 0E 14 00 E0", Changes},
        {"BER stop", "83 0E 14 00 D0", Changes},
        {"BER poll", "83 0E 14 00 F0", Reads},
        {"channel search start", "83 02 14 00 10", Changes},
        {"channel search poll", "83 02 14 00 C0", Reads},
        {"GPS status", "83 01 12", Reads},
        {"measurement report", "83 02 03 00", Reads},
        {"constellation history", "83 12 30 00", Reads},
        {"constellation statistics", "83 13 32 00", Reads},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RebuiltMessage rebuilt = unitMessageFor(driverRequest(hex(c.record)));
        ASSERT_FALSE(rebuilt.message.empty()) << rebuilt.error;
        EXPECT_EQ(unitEffect(rebuilt.message), c.effect);
    }
    EXPECT_EQ(unitEffect(hex("84 07")), Changes) << "too short to tell";
}

// The item table agrees with the simulated unit: every item it holds is found on an object that
// holds the same value, and no item of the table is unknown to it.
TEST(HaldeMappingTest, ItemsAreOnTheObjectsTheUnitKeepsThemOn) {
    for (const sim::ItemRow& item : sim::itemCatalogue()) {
        SCOPED_TRACE(sim::formatKey(item.key));
        const auto object = itemObject(item.key.id);
        ASSERT_TRUE(object.has_value());
        const sim::ItemRow* held = sim::findItem({*object, item.key.id});
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(sim::storageKey(*held), sim::storageKey(item));
    }
    for (int id = 0; id <= 0xFFFF; ++id) {
        const auto item = static_cast<std::uint16_t>(id);
        if (const auto object = itemObject(item)) {
            EXPECT_NE(sim::findItem({*object, item}), nullptr) << sim::formatKey({*object, item});
        }
    }
    EXPECT_FALSE(itemObject(0x0000).has_value());
    EXPECT_FALSE(itemObject(0x2011).has_value());
    EXPECT_FALSE(itemObject(0xFFFF).has_value());
}

}  // namespace
}  // namespace orvento::halde

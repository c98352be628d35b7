/*
 * Supplies the soak with the records it writes, the fields it varies in each, and random values
 * for them. writableRecords builds its list once, on the first call. soakFields narrows a record's
 * field table. randomValue gives, for one field, the write argument and the JSON text a read
 * should then show, so that the two can be compared.
 */
#include "SoakRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "records/ClockTimingData.h"
#include "records/GPSData.h"
#include "records/Q1Data.h"
#include "records/RFData.h"
#include "records/SystemData.h"
#include "records/UserData.h"

namespace orvento::soak {

using records::Encoding;
using records::FieldRow;

const std::vector<SoakRecord>& writableRecords() {
    static const std::vector<SoakRecord> records = {
        {"system", records::CSystemData::fieldTable()},
        {"user", records::CUserData::fieldTable()},
        {"gps", records::CGPSData::fieldTable()},
        {"rf", records::CRFData::fieldTable()},
        {"q1", records::CQ1Data::fieldTable()},
        {"clock", records::CClockTimingData::fieldTable()},
    };
    return records;
}

// The returned pointers point into record.fields, so they stay valid only as long as that table
// does.
std::vector<const FieldRow*> soakFields(const SoakRecord& record) {
    std::vector<const FieldRow*> fields;
    for (const FieldRow& field : record.fields) {
        if (!field.writes() || !field.reads() || field.isList() || field.get == nullptr) continue;
        // Coordinate fields pass whatever their scale; any other field with a scale other than 1
        // is left out.
        if (field.encoding != Encoding::Coordinate && field.scale != 1) continue;
        if (field.encoding == Encoding::Date) continue;  // parts of one text: written together
        fields.push_back(&field);
    }
    return fields;
}

SoakValue randomValue(const FieldRow& field, std::mt19937& random) {
    const records::ValueRange range = field.validRange();
    const std::string name(field.name);
    if (field.encoding == Encoding::Text) {
        static constexpr char kLetters[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123";
        // The length runs from 1 to 20, and is at least 1 even when textLimit is 0.
        const std::size_t limit = std::clamp<std::size_t>(field.textLimit, 1, 20);
        std::string text(std::uniform_int_distribution<std::size_t>(1, limit)(random), 'A');
        for (char& c : text)
            c = kLetters[std::uniform_int_distribution<std::size_t>(0,
                                                                    sizeof kLetters - 2)(random)];
        return {name + "=" + text, nlohmann::json(text).dump()};
    }
    if (field.encoding == Encoding::Coordinate) {
        // Whole counts of 10^-7 degree, so that the text written is the value read.
        const double bound = std::min(std::abs(range.min), std::abs(range.max)) * 1e7;
        const auto counts = std::uniform_int_distribution<long long>(
            -static_cast<long long>(bound), static_cast<long long>(bound))(random);
        const double degrees = static_cast<double>(counts) / 1e7;
        const std::string text = records::formatValue(field, degrees);
        // The expected JSON comes from parsing the text that is written, not from degrees.
        return {name + "=" + text, nlohmann::json(std::stod(text)).dump()};
    }
    // The bounds are rounded inward, so a range of 0.5 to 9.9 draws from 1 to 9.
    const auto value = std::uniform_int_distribution<long long>(
        static_cast<long long>(std::ceil(range.min)),
        static_cast<long long>(std::floor(range.max)))(random);
    return {name + "=" + std::to_string(value), std::to_string(value)};
}

}  // namespace orvento::soak

// Encoding and decoding of a record's items through its field table.

#include <array>
#include <cctype>
#include <cstdio>
#include <tuple>

#include "records/DataClass.h"
#include "records/GPSData.h"
#include "records/LMUType.h"

namespace orvento::records {

namespace {

// Reads a decimal number at pos (after any '/'), moving pos past it. False when there is none.
bool nextNumber(const std::string& text, std::size_t& pos, std::int64_t& value) {
    if (pos < text.size() && text[pos] == '/') ++pos;
    std::size_t end = pos;
    long v = 0;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])) &&
           end - pos < 9) {
        v = v * 10 + (text[end] - '0');
        ++end;
    }
    if (end == pos) return false;
    value = v;
    pos = end;
    return true;
}

// The value of element e of field f in a read answer; empty when the answer is too short.
std::optional<FieldValue> readElement(const FieldRow& f, std::size_t e, const core::LmuMessage& a,
                                      const CDataClass& record) {
    const auto at = static_cast<std::int32_t>(f.offset + e * f.stride);
    std::uint8_t b = 0;
    std::uint16_t w = 0, w2 = 0;
    std::int32_t i = 0;
    switch (f.encoding) {
        case Encoding::U8:
            if (!answer::u8(a, at, b)) return std::nullopt;
            return std::int64_t{b};
        case Encoding::U16:
            if (!answer::u16(a, at, w)) return std::nullopt;
            return std::int64_t{w};
        case Encoding::I16:
            if (!answer::u16(a, at, w)) return std::nullopt;
            return std::int64_t{static_cast<std::int16_t>(w)};
        case Encoding::I32:
            if (!answer::i32(a, at, i)) return std::nullopt;
            return std::int64_t{i};
        case Encoding::Coordinate:
            if (!answer::i32(a, at, i)) return std::nullopt;
            return i / f.scale;
        case Encoding::SignedPair:
            // The positive word less the negative one.
            if (!answer::u16(a, at, w) || !answer::u16(a, at + 2, w2)) return std::nullopt;
            return std::int64_t{w} - std::int64_t{w2};
        case Encoding::Text:
            return answer::text(a);
        case Encoding::Date: {
            // Three decimal numbers, a '/' between them optional; numbers that are not there keep
            // the date's previous parts.
            const std::string text = answer::text(a);
            std::size_t pos = 0;
            std::int64_t part = 0;
            for (std::size_t p = 0; p <= f.offset; ++p)
                if (!nextNumber(text, pos, part)) return f.get(record, e);
            return part;
        }
    }
    return std::nullopt;
}

// Puts bytes at offset at of value, growing it as needed.
void place(Bytes& value, std::size_t at, const Bytes& bytes) {
    if (value.size() < at + bytes.size()) value.resize(at + bytes.size());
    std::copy(bytes.begin(), bytes.end(), value.begin() + static_cast<std::ptrdiff_t>(at));
}

Bytes writeElement(const FieldRow& f, const FieldValue& value) {
    ValueWriter v;
    switch (f.encoding) {
        case Encoding::U8:
            return v.u8(static_cast<std::uint8_t>(std::get<std::int64_t>(value))).take();
        case Encoding::U16:
        case Encoding::I16:
            return v.u16(static_cast<std::uint16_t>(std::get<std::int64_t>(value))).take();
        case Encoding::I32:
            return v.i32(static_cast<std::int32_t>(std::get<std::int64_t>(value))).take();
        case Encoding::Coordinate:
            // The setters only store coordinates that convert, so the fallback is never used.
            return v.i32(degreesToCount(std::get<double>(value)).value_or(0)).take();
        case Encoding::SignedPair: {
            // A value of zero or more goes as one word; a negative one as a zero word and then
            // its magnitude.
            const std::int64_t n = std::get<std::int64_t>(value);
            if (n >= 0) return v.u16(static_cast<std::uint16_t>(n)).take();
            return v.u16(0).u16(static_cast<std::uint16_t>(-n)).take();
        }
        case Encoding::Text:
            return v.text(std::get<std::string>(value)).take();
        case Encoding::Date:
            break;  // the whole date is written at once
    }
    return {};
}

}  // namespace

std::optional<Bytes> CDataClass::encodeItem(std::uint16_t item) const {
    Bytes value;
    bool known = false, twice = false, trailer = false;
    std::array<std::int64_t, 3> date{};
    bool hasDate = false;
    for (const FieldRow& f : fields()) {
        if (f.item != item || !f.writes()) continue;
        known = true;
        twice = twice || f.rule == ItemRule::SentTwice;
        trailer = trailer || f.rule == ItemRule::Trailer;
        if (f.rule == ItemRule::ByFirmware) continue;  // the record adds it where it is sent
        if (f.encoding == Encoding::Date) {
            hasDate = true;
            date.at(f.offset) = std::get<std::int64_t>(f.get(*this, 0));
            continue;
        }
        for (std::size_t e = 0; e < f.count; ++e)
            place(value, f.offset + e * f.stride, writeElement(f, f.get(*this, e)));
    }
    if (!known) return std::nullopt;
    if (hasDate) {
        char text[64];
        std::snprintf(text, sizeof text, "%04lld/%02lld/%02lld", static_cast<long long>(date[0]),
                      static_cast<long long>(date[1]), static_cast<long long>(date[2]));
        value = ValueWriter().text(text).take();
    }
    if (twice) {
        const Bytes once = value;
        value.insert(value.end(), once.begin(), once.end());
    }
    if (trailer) {
        const Bytes word = ValueWriter().u16(kTrailerWord).take();
        value.insert(value.end(), word.begin(), word.end());
    }
    return value;
}

bool CDataClass::decodeItem(std::uint16_t item, const core::LmuMessage& a) {
    // Taken whole or not at all: a value too short for one field stores none of them.
    std::vector<std::tuple<const FieldRow*, std::size_t, FieldValue>> values;
    for (const FieldRow& f : fields()) {
        if (f.item != item || !f.reads()) continue;
        for (std::size_t e = 0; e < f.count; ++e) {
            auto v = readElement(f, e, a, *this);
            if (!v) return false;
            values.emplace_back(&f, e, std::move(*v));
        }
    }
    if (values.empty()) return false;
    for (const auto& [f, e, v] : values)
        f->store(*this, e, v);
    return true;
}

void CDataClass::markUnavailable(std::uint16_t item) {
    for (const FieldRow& f : fields())
        if (f.item == item && f.reads()) f.store(*this, 0, std::string(kNotAvailable));
}

}  // namespace orvento::records

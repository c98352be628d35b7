// Feeds the parsers of typed text arbitrary input: the neighbour list text of the Show Selected
// Neighbours dialog, the BER dialog's channel, the command line's numbers, the smart edit box's
// character rules, and the coordinate box driven key by key. Beyond crashes and sanitizer
// reports it checks what must hold: a neighbour list that is read writes back as text that reads
// as the same list, a number read lies within its limits, and a coordinate box never holds a value
// beyond its maximum degrees.
//
// Input: the first byte picks the parser, the rest is the text (or, for the coordinate box, a style
// byte pair, a value and then one key or character per byte).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "app/CoordinateModel.h"
#include "app/MultiFieldText.h"
#include "app/SmartEditRules.h"
#include "cli/FieldParsing.h"
#include "monitor/BERMeasurementModel.h"
#include "monitor/NeighbourList.h"

using namespace orvento;

namespace {

void neighbourList(std::string_view text, bool withBsic) {
    const auto list = monitor::parseNeighbourList(text, withBsic);
    if (!list) return;
    if (list->channels.size() > monitor::kMaxNeighbours) __builtin_trap();
    const std::string written = monitor::formatNeighbourList(*list, withBsic);
    const auto again = monitor::parseNeighbourList(written, withBsic);
    if (!again || again->channels != list->channels) __builtin_trap();
}

void numbers(std::string_view text) {
    std::string error;
    if (const auto v = cli::parseInteger(text, -1000, 65535, error);
        v && (*v < -1000 || *v > 65535))
        __builtin_trap();
    if (const auto v = cli::parseNumber(text, -180.0, 180.0, error);
        v && !(std::isfinite(*v) && *v >= -180.0 && *v <= 180.0))
        __builtin_trap();
    if (const auto c = monitor::BERMeasurementModel::parseChannel(text);
        c && (*c < 1 || *c > 65534))
        __builtin_trap();
}

void smartEdit(std::string_view text) {
    if (text.empty()) return;
    app::SmartEditRules rules;
    const std::u32string all = app::toU32(std::string(text.substr(1)));
    const std::size_t half = all.size() / 2;
    const std::u32string before = all.substr(0, half), after = all.substr(half);
    (void)rules.setMode(static_cast<unsigned char>(text[0]) % 11, before);
    (void)rules.acceptsChange(before, after);
    (void)rules.allowsAll(after);
    const std::u32string_view added = app::insertedText(before, after);
    if (added.size() > after.size()) __builtin_trap();
    (void)rules.refusalMessage(app::toUtf8(after));
    (void)app::toUtf8(all);
}

constexpr app::EntryKey kKeys[] = {
    app::EntryKey::Left,    app::EntryKey::Right,      app::EntryKey::Space,
    app::EntryKey::Up,      app::EntryKey::Down,       app::EntryKey::Backspace,
    app::EntryKey::Delete,  app::EntryKey::Hemisphere, app::EntryKey::Degrees,
    app::EntryKey::Minutes, app::EntryKey::Seconds,
};

void coordinate(std::string_view in) {
    if (in.size() < 11) return;
    app::CoordinateModel box((in[0] & 1) ? app::CoordinateKind::Longitude
                                         : app::CoordinateKind::Latitude);
    const unsigned style = static_cast<unsigned char>(in[1]) |
                           static_cast<unsigned>(static_cast<unsigned char>(in[2])) << 8;
    (void)((in[0] & 2) ? box.replaceStyle(style) : box.setStyle(style));
    double value = 0;
    std::memcpy(&value, in.data() + 3, sizeof value);
    (void)box.setValue(value);
    box.setReadOnly(in[0] & 4);
    for (std::size_t i = 11; i < in.size(); ++i) {
        const auto b = static_cast<unsigned char>(in[i]);
        if (b < 0x20)
            (void)box.pressKey(kKeys[b % std::size(kKeys)]);
        else if (b >= 0xF0)
            (void)box.runMenuCommand(b & 3);
        else if (b >= 0xE0)
            box.selectFieldAt(b & 0x1F);
        else
            (void)box.typeChar(b);
        const double v = box.value();
        if (!std::isfinite(v) || std::fabs(v) > box.maxDegrees()) __builtin_trap();
        for (auto part : {app::CoordinatePart::Hemisphere, app::CoordinatePart::Degrees,
                          app::CoordinatePart::Minutes, app::CoordinatePart::Seconds})
            (void)box.partText(part);
        (void)box.contextMenu();
    }
    (void)app::toUtf8(box.text());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 5) {
        case 0:
            neighbourList(text, false);
            break;
        case 1:
            neighbourList(text, true);
            break;
        case 2:
            numbers(text);
            break;
        case 3:
            smartEdit(text);
            break;
        case 4:
            coordinate(text);
            break;
    }
    return 0;
}

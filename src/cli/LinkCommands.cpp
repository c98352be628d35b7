/*
 * Implements the identify, send and mode commands on top of withSession, which opens a Session,
 * runs the command body and passes the body's result through Session::close, whose return is the
 * command's exit code. When opening fails the body is skipped but close still runs with the open's
 * code. Each body writes either one JSON object or one text line to io.out and leaves failure
 * messages to the session, which writes them to err. runMode adjusts a copy of the options before
 * the session opens, and after a leave tells the session not to leave again at close.
 */
#include "cli/LinkCommands.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <ostream>

#include "core/Hex.h"
#include "link/CommDriver.h"
#include "link/FbusFrame.h"

namespace orvento::cli {

namespace {

// Takes exactly length() bytes from the start of the message's data, type byte first.
std::string hexOf(const core::LmuMessage& m) {
    return core::toHex(std::span(m.data(), static_cast<std::size_t>(m.length())));
}

// Commissioning is tested first, so the commissioning mode is named as such even if isQuietMode
// also holds for it; %02X gives two uppercase digits, so 10 prints as "mode 0x0A".
std::string modeText(std::uint8_t mode) {
    const char* what = mode == kCommissioningMode ? "commissioning"
                       : link::isQuietMode(mode)  ? "not a measurement mode"
                                                  : "measurement mode";
    char text[64];
    std::snprintf(text, sizeof text, "mode 0x%02X (%s)", mode, what);
    return text;
}

// ordered_json keeps the keys in the order written here; mode is a number, not the hex text.
nlohmann::ordered_json modeJson(std::uint8_t mode) {
    return {{"ok", true},
            {"mode", mode},
            {"commissioning", mode == kCommissioningMode},
            {"measuring", !link::isQuietMode(mode)}};
}

}  // namespace

int withSession(const LinkOptions& options, const CommandIo& io,
                const std::function<int(Session&)>& body) {
    Session session(options, io.err, io.trace, io.interrupt);
    // A failed open still goes through close, with the open's code as the result to pass on.
    const int opened = session.open();
    if (opened != kExitOk) return session.close(opened);
    return session.close(body(session));
}

int runIdentify(const LinkOptions& options, const CommandIo& io) {
    return withSession(options, io, [&](Session& session) {
        const std::string text = session.identification();
        if (io.json)
            io.out << nlohmann::ordered_json{{"ok", true}, {"identification", text}} << '\n';
        else
            io.out << text << '\n';
        return static_cast<int>(kExitOk);
    });
}

int runSend(const LinkOptions& options, const std::vector<std::uint8_t>& message,
            const CommandIo& io) {
    // The size is checked before any connection: at least three bytes, and the payload (all bytes
    // after the type) strictly under kMaxPayload. The || stops at size < 3, so size - 1 is only
    // computed for sizes of 3 or more.
    if (message.size() < 3 || message.size() - 1 >= link::kMaxPayload) {
        io.err << "orvento-cli: a unit message is its type byte, object and operation, and fewer "
                  "than "
               << link::kMaxPayload << " bytes after the type\n";
        return kExitUsage;
    }
    return withSession(options, io, [&](Session& session) {
        auto record = std::make_unique<core::LmuMessage>();
        // The length fits in int32_t because the check above limits it to below kMaxPayload + 1.
        record->appendBytes(message.data(), static_cast<std::int32_t>(message.size()));
        const auto reply = session.exchange(std::move(record));
        // An empty reply means the exchange failed and has already reported why.
        if (!reply) return static_cast<int>(kExitFailed);  // the reason is on err
        if (io.json)
            io.out << nlohmann::ordered_json{{"ok", true}, {"answer", hexOf(*reply)}} << '\n';
        else
            io.out << hexOf(*reply) << '\n';
        return static_cast<int>(kExitOk);
    });
}

int runMode(const LinkOptions& options, const std::string& action, const CommandIo& io) {
    // A copy, so the caller's options are not changed by the adjustments for "enter".
    LinkOptions effective = options;
    if (action == "enter") {
        // Entering is the command itself: the unit stays in commissioning mode afterwards.
        effective.commissioning = false;
        effective.stay = true;
    }
    return withSession(effective, io, [&](Session& session) {
        if (action == "enter") {
            const int result = session.enterCommissioning();
            if (result != kExitOk) return result;
            // Tells apart a unit that was already in commissioning mode, which is reported as not
            // entered.
            const bool already = session.foundInCommissioning();
            if (io.json)
                io.out << nlohmann::ordered_json{{"ok", true},
                                                 {"commissioning", true},
                                                 {"entered", !already}}
                       << '\n';
            else
                io.out << (already ? "the unit is in commissioning mode already\n"
                                   : "commissioning mode entered\n");
            return static_cast<int>(kExitOk);
        }
        // Every action other than "leave" reaches here as a mode query, since "enter" has returned
        // above.
        const std::uint8_t operation =
            action == "leave" ? link::kModeLeaveCommissioning : link::kModeQuery;
        const auto reply =
            session.exchange(std::make_unique<core::LmuMessage>(link::unitModeRequest(operation)));
        if (!reply) return static_cast<int>(kExitFailed);
        const auto mode = link::unitModeOf(*reply);
        // fail reports the text and gives the exit code the body returns.
        if (!mode) return session.fail("the unit's answer is not a mode: " + hexOf(*reply));
        // After a leave the unit is out already: the session must not leave once more at exit.
        if (action == "leave") session.setStay(true);
        if (io.json)
            io.out << modeJson(*mode) << '\n';
        else if (action == "leave")
            io.out << "commissioning mode left, " << modeText(*mode) << '\n';
        else
            io.out << modeText(*mode) << '\n';
        return static_cast<int>(kExitOk);
    });
}

}  // namespace orvento::cli

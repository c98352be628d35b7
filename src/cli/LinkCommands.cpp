#include "cli/LinkCommands.h"

#include <cstdio>
#include <ostream>

#include "core/Hex.h"
#include "link/CommDriver.h"
#include "link/FbusFrame.h"

namespace orvento::cli {

namespace {

// Runs body between connecting and disconnecting; the disconnection can still fail the command.
template <class Body>
int withSession(LinkOptions options, std::ostream& err, Body body) {
    Session session(options, err);
    const int opened = session.open();
    if (opened != kExitOk) return session.close(opened);
    return session.close(body(session));
}

std::string modeText(std::uint8_t mode) {
    char text[64];
    std::snprintf(text, sizeof text, "mode 0x%02X (%s)", mode,
                  link::isQuietMode(mode) ? "not a measurement mode" : "measurement mode");
    return text;
}

}  // namespace

int runIdentify(const LinkOptions& options, std::ostream& out, std::ostream& err) {
    return withSession(options, err, [&](Session& session) {
        out << session.driver()->identification() << '\n';
        return kExitOk;
    });
}

int runSend(const LinkOptions& options, const std::vector<std::uint8_t>& message, std::ostream& out,
            std::ostream& err) {
    if (message.size() < 3 || message.size() - 1 >= link::kMaxPayload) {
        err << "orvento-cli: a unit message is its type byte, object and operation, and fewer than "
            << link::kMaxPayload << " bytes after the type\n";
        return kExitUsage;
    }
    return withSession(options, err, [&](Session& session) {
        auto record = std::make_unique<core::LmuMessage>();
        record->appendBytes(message.data(), static_cast<std::int32_t>(message.size()));
        const auto reply = session.exchange(std::move(record));
        if (!reply) return static_cast<int>(kExitFailed);
        out << core::toHex(std::span(reply->data(), static_cast<std::size_t>(reply->length())))
            << '\n';
        return static_cast<int>(kExitOk);
    });
}

int runMode(const LinkOptions& options, const std::string& action, std::ostream& out,
            std::ostream& err) {
    LinkOptions effective = options;
    if (action == "enter") {
        // Entering is the command itself: the unit stays in commissioning mode afterwards.
        effective.commissioning = false;
        effective.stay = true;
    }
    return withSession(effective, err, [&](Session& session) {
        if (action == "enter") {
            const int result = session.enterCommissioning();
            if (result == kExitOk) out << "commissioning mode entered\n";
            return result;
        }
        const std::uint8_t operation = action == "leave" ? 0x01 : 0x00;
        const auto reply =
            session.exchange(std::make_unique<core::LmuMessage>(link::unitModeRequest(operation)));
        if (!reply) return static_cast<int>(kExitFailed);
        const auto mode = link::unitModeOf(*reply);
        if (!mode) {
            err << "orvento-cli: the unit's answer is not a mode: "
                << core::toHex(std::span(reply->data(), static_cast<std::size_t>(reply->length())))
                << '\n';
            return static_cast<int>(kExitFailed);
        }
        if (action == "leave") {
            // Already out: the session must not try to leave once more at exit.
            session.setStay(true);
            out << "commissioning mode left, " << modeText(*mode) << '\n';
        } else {
            out << modeText(*mode) << '\n';
        }
        return static_cast<int>(kExitOk);
    });
}

}  // namespace orvento::cli

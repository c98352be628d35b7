#include "cli/LinkCommands.h"

#include <iostream>
#include <mutex>

#include "core/Hex.h"
#include "link/FbusLink.h"

namespace orvento::cli {

namespace {

// Opens the link as the options say; on failure prints the link's text and the system's reason.
bool openLink(link::FbusLink& fbus, const LinkOptions& options, link::FbusStatus& status,
              std::ostream& err) {
    if (options.trace) {
        fbus.setTrace([&err, mutex = std::make_shared<std::mutex>()](std::string_view line) {
            std::lock_guard lock(*mutex);
            err << line << '\n' << std::flush;
        });
    }
    const link::PortSpec port = options.device.empty() ? link::PortSpec::ofNumber(options.port)
                                                       : link::PortSpec::ofDevice(options.device);
    if (fbus.open({}, port, options.replyTimeout, status)) return true;
    err << "orvento-cli: " << status.text << '\n';
    if (status.systemError != 0) {
        const std::string device =
            port.device.empty() ? link::resolvePort(port.number) : port.device;
        err << "orvento-cli: " << link::SerialOpenFailure{status.systemError, device}.explain()
            << '\n';
    }
    return false;
}

}  // namespace

int runIdentify(const LinkOptions& options, std::ostream& out, std::ostream& err) {
    link::FbusLink fbus;
    link::FbusStatus status;
    if (!openLink(fbus, options, status, err)) return kExitFailed;
    out << status.text << '\n';
    return kExitOk;
}

int runSend(const LinkOptions& options, const std::vector<std::uint8_t>& message, std::ostream& out,
            std::ostream& err) {
    link::FbusMessage request;
    if (message.empty() || message.size() - 1 >= link::kMaxPayload) {
        err << "orvento-cli: a message is its type byte and fewer than " << link::kMaxPayload
            << " payload bytes\n";
        return kExitUsage;
    }
    request.assign(message[0], std::span(message).subspan(1));

    link::FbusLink fbus;
    link::FbusStatus status;
    if (!openLink(fbus, options, status, err)) return kExitFailed;
    link::FbusMessage reply;
    if (!fbus.sendMessage(&request, nullptr, &reply, status)) {
        err << "orvento-cli: " << status.text << '\n';
        return kExitFailed;
    }
    std::vector<std::uint8_t> bytes{reply.type};
    bytes.insert(bytes.end(), reply.bytes().begin(), reply.bytes().end());
    out << core::toHex(bytes) << '\n';
    return kExitOk;
}

}  // namespace orvento::cli

/*
 * Implements the flat library functions as thin wrappers around one FbusLink built on first use.
 * Each call forwards to the link with a fresh FbusStatus, then records the outcome in a per-thread
 * last error and copies the error text to the caller's buffer. Because the last error is
 * thread_local, a failure on one thread is not seen by FbusGetLastError on another.
 */
#include "link/FbusLibrary.h"

#include <cstring>

namespace orvento::link {

namespace {

thread_local std::uint32_t t_lastError = 0;

// Success clears the last error. The text is written on success too, cut to 127 characters plus
// the NUL.
int finish(bool ok, const FbusStatus& status, char* text) {
    t_lastError = ok ? 0 : status.lastError;
    if (text != nullptr) {
        const std::string bounded = fbusBoundedText(status.text);
        std::memcpy(text, bounded.c_str(), bounded.size() + 1);
    }
    return ok ? 1 : 0;
}

}  // namespace

FbusLink& processLink() {
    // A function-local static, so it is constructed once on the first call, with initialisation
    // that C++ makes thread-safe.
    static FbusLink link;
    return link;
}

int FbusOpen(core::WindowHandle indicationWindow, int port, int replyTimeoutSeconds, char* text) {
    FbusStatus status;
    const bool ok =
        processLink().open(indicationWindow, PortSpec::ofNumber(port), replyTimeoutSeconds, status);
    return finish(ok, status, text);
}

int FbusSendMessage(const FbusMessage* message, const FbusMessage* expected, FbusMessage* reply,
                    char* text) {
    FbusStatus status;
    const bool ok = processLink().sendMessage(message, expected, reply, status);
    return finish(ok, status, text);
}

int FbusPoll(FbusMessage* message) {
    std::uint32_t error = 0;
    const bool taken = processLink().poll(message, &error);
    // The link hands back its own code, so the last error is set directly, including to 0.
    t_lastError = error;
    return taken ? 1 : 0;
}

int FbusSetFilter(int operation, const FbusMessage* pattern, char* text) {
    FbusStatus status;
    const bool ok = processLink().setFilter(operation, pattern, status);
    return finish(ok, status, text);
}

// Always reports success and leaves the last error untouched.
int FbusClose() {
    processLink().close();
    return 1;
}

std::uint32_t FbusGetLastError() {
    return t_lastError;
}

const char* FbusVersionText() {
    static char text[64];
    // Formatted once, on the first call; every call returns the same static buffer.
    static const int length =
        std::snprintf(text, sizeof text, "FBus Driver Library V:%d.%02d for TARN tester", 0, 65);
    (void)length;
    return text;
}

}  // namespace orvento::link

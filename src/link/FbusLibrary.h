#pragma once

// The plain function interface of the link library, driving one process-wide link. Each call
// returns 1 on success and 0 on failure; a failure sets the calling thread's last error to
// 0xE0000000 + code and writes the error text into text (a buffer of kFbusTextSize characters,
// "<?>" when there is nothing to say). Code that needs several links creates FbusLink objects.

#include <cstdint>

#include "core/MessageLoop.h"
#include "link/FbusLink.h"

namespace orvento::link {

// The link the functions below drive.
FbusLink& processLink();

int FbusOpen(core::WindowHandle indicationWindow, int port, int replyTimeoutSeconds, char* text);
int FbusSendMessage(const FbusMessage* message, const FbusMessage* expected, FbusMessage* reply,
                    char* text);
int FbusPoll(FbusMessage* message);
int FbusSetFilter(int operation, const FbusMessage* pattern, char* text);
int FbusClose();

// The calling thread's last error: 0 after success.
std::uint32_t FbusGetLastError();

// "FBus Driver Library V:0.65 for TARN tester"
const char* FbusVersionText();

}  // namespace orvento::link

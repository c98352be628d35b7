#pragma once

#include <memory>

#include "core/LmuMessage.h"
#include "core/MessageWindow.h"

namespace orvento::link {

// What a record needs of the link: send a request, have the answers delivered to a window, and
// know whether a unit is connected. The message handler is the one in the program; a record's
// tests give it a fake.
class RecordLink {
public:
    virtual ~RecordLink() = default;
    virtual void sendRecord(std::unique_ptr<core::LmuMessage> request) = 0;
    virtual void AddReceiver(core::WindowId window) = 0;
    virtual void RemoveReceiver(core::WindowId window) = 0;
    virtual bool isConnected() const = 0;
};

}  // namespace orvento::link

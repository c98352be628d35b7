#pragma once

#include <memory>

#include "core/LmuMessage.h"
#include "core/Message.h"
#include "link/CommHandler.h"

namespace orvento::monitor {

// What a monitoring model needs of the link to the unit: the link level (0 to 4; 3 and 4 are
// commissioning mode), a way to hand over a request, and registration of the window that takes
// the answers. In the program this is the message handler; tests give a fake.
class ViewLink {
public:
    virtual ~ViewLink() = default;
    virtual int linkLevel() const = 0;
    virtual void send(std::unique_ptr<core::LmuMessage> request) = 0;
    virtual void addReceiver(core::WindowId window) = 0;
    virtual void removeReceiver(core::WindowId window) = 0;

    bool commissioning() const { return linkLevel() >= 3; }
};

// The message handler as a ViewLink.
class HandlerViewLink final : public ViewLink {
public:
    explicit HandlerViewLink(link::CCommHandler& handler) : m_handler(handler) {}

    int linkLevel() const override { return m_handler.GetLinkLevel(); }
    void send(std::unique_ptr<core::LmuMessage> request) override {
        m_handler.sendRecord(std::move(request));
    }
    void addReceiver(core::WindowId window) override { m_handler.AddReceiver(window); }
    void removeReceiver(core::WindowId window) override { m_handler.RemoveReceiver(window); }

private:
    link::CCommHandler& m_handler;
};

}  // namespace orvento::monitor

/*
 * Routes the handler window's messages: trace texts go to the optional sink and are freed with
 * their message, and everything else goes to the subclass's onLinkMessage.
 */
#include "link/OutputWindow.h"

#include <memory>
#include <string>

#include "core/WindowMessages.h"

namespace orvento::link {

core::LResult COutputWindow::onMessage(core::Message& msg) {
    if (msg.id != core::WM_LMU_TRACE) return onLinkMessage(msg);
    if (const std::string* text = msg.payload.get<std::string>(); text && m_traceSink)
        m_traceSink(*text);
    return 0;  // the text goes with the message
}

bool postTrace(const core::WindowHandle& window, std::string text) {
    return window.post(core::Message(
        core::WM_LMU_TRACE, 0, core::Payload(std::make_unique<std::string>(std::move(text)))));
}

}  // namespace orvento::link

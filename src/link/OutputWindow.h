#pragma once

#include <functional>
#include <string_view>

#include "core/MessageWindow.h"

namespace orvento::link {

// The hidden window the handler is built on. Trace texts posted to it (WM_LMU_TRACE with an owned
// std::string) are released without being kept; a trace sink, when set, sees them first
// (orvento-cli --trace prints them). Every other message goes to onLinkMessage().
class COutputWindow : public core::MessageWindow {
public:
    using TraceSink = std::function<void(std::string_view text)>;

    explicit COutputWindow(core::MessageLoop& loop) : MessageWindow(loop) {}

    void setTraceSink(TraceSink sink) { m_traceSink = std::move(sink); }

    core::LResult onMessage(core::Message& msg) final;

protected:
    virtual core::LResult onLinkMessage(core::Message& msg) = 0;

private:
    TraceSink m_traceSink;
};

// Posts a trace text to an output window; false when the window is gone (the text is freed).
bool postTrace(const core::WindowHandle& window, std::string text);

}  // namespace orvento::link

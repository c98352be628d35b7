/*
 * Registers the window with its loop from construction to destruction.
 */
#include "core/MessageWindow.h"

namespace orvento::core {

MessageWindow::MessageWindow(MessageLoop& loop) : m_loop(loop), m_id(loop.attach(this)) {}

MessageWindow::~MessageWindow() {
    m_loop.detach(m_id);
}

}  // namespace orvento::core

#include "app/ConnectProgressDlg.h"

#include <algorithm>

#include "core/WindowMessages.h"
#include "link/LinkEvents.h"

namespace orvento::app {

namespace {
// Once every stage boundary is the only tick that advances the bar, doubling the divisor further
// changes nothing; it stops here so that a connection left hanging cannot overflow it.
constexpr int kMaxDivisor = 64;
static_assert(kMaxDivisor >= CConnectProgressDlg::kTicksPerStage);
}  // namespace

CConnectProgressDlg::CConnectProgressDlg(core::MessageLoop& loop, core::WindowHandle mainWindow,
                                         core::WindowHandle handler, ViewFactory views)
    : MessageWindow(loop),
      m_mainWindow(mainWindow),
      m_handler(handler),
      m_views(std::move(views)) {}

CConnectProgressDlg::~CConnectProgressDlg() {
    if (m_showing && m_view) m_view->destroy();
}

void CConnectProgressDlg::show() {
    if (m_showing && m_view) m_view->destroy();
    ++m_opening;
    m_showing = true;
    m_cancelled = false;
    m_position = 0;
    m_ticks = 0;
    m_divisor = 1;
    setTimer(kTimerId, kTickInterval);
    if (!m_view && m_views) m_view = m_views(*this);
    if (m_view) m_view->open();
}

void CConnectProgressDlg::close() {
    post(core::Message(core::WM_CLOSE_PROGRESS, m_opening));
}

void CConnectProgressDlg::cancel() {
    if (!m_showing) return;
    m_mainWindow.post(core::WM_LMU_LINK_EVENT,
                      static_cast<core::WParam>(link::LinkEvent::Cancelled));
    m_handler.post(core::WM_LMU_LINK_EVENT, static_cast<core::WParam>(link::DriverEvent::Failed));
    m_cancelled = true;
    closeDialog();
}

core::LResult CConnectProgressDlg::onMessage(core::Message& msg) {
    switch (msg.id) {
        case core::WM_TIMER:
            if (msg.wParam == kTimerId) onTick();
            return 0;
        case core::WM_CLOSE_PROGRESS:
            // wParam 0 closes whatever shows; otherwise only the opening the request was made for.
            if (msg.wParam == 0 || msg.wParam == m_opening) closeDialog();
            return 0;
        default:
            return 0;
    }
}

void CConnectProgressDlg::onTick() {
    if (!m_showing) return;
    if (++m_ticks == kTicksPerStage) {
        m_divisor = std::min(m_divisor * 2, kMaxDivisor);
        m_ticks = 0;
    }
    if (m_ticks % m_divisor != 0 || m_position >= kRange) return;
    ++m_position;
    if (m_view) m_view->setPosition(m_position);
}

void CConnectProgressDlg::closeDialog() {
    if (!m_showing) return;
    m_showing = false;
    killTimer(kTimerId);
    if (m_view) m_view->destroy();
}

}  // namespace orvento::app

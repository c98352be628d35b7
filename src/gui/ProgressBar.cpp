/*
 * Lays a QProgressBar over one pane of the status bar and offers it as a records progress gauge.
 * create() saves the pane's text and colouring, writes the label into the pane and installs event
 * filters on the status bar and the pane widget. From then on each resize, move, show, font or
 * layout change calls reposition(), which places the bar beside the label. The destructor removes
 * the filters and restores the saved text. gaugeFactory() builds these bars on request and wraps
 * each in a StatusGauge that tracks it through a QPointer, because the status bar, as parent, may
 * delete the bar first.
 */
#include "gui/ProgressBar.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPointer>
#include <algorithm>

#include "app/GaugePlacement.h"
#include "gui/MMStatusBar.h"

namespace orvento::gui {

CProgressBar::CProgressBar(MMStatusBar& statusBar)
    : QProgressBar(&statusBar), m_statusBar(statusBar) {
    setTextVisible(false);
    hide();
}

CProgressBar::~CProgressBar() {
    // An uncreated bar installed no filters and replaced no text, so there is nothing to undo.
    if (m_pane < 0) return;
    m_statusBar.removeEventFilter(this);
    if (QWidget* paneWidget = m_statusBar.paneWidget(m_pane)) paneWidget->removeEventFilter(this);
    m_statusBar.setPaneText(m_pane, m_paneText);
    // The pane's own colours are reapplied only if it had them when the bar was created.
    if (m_paneColored) m_statusBar.reapplyColoredPane(m_pane);
    m_statusBar.update();
}

bool CProgressBar::create(const QString& label, int sizePercent, int maximum, int pane) {
    QWidget* paneWidget = m_statusBar.paneWidget(pane);
    // A second create() is refused because it would save the label, not the original text, as the
    // text to restore.
    if (paneWidget == nullptr || m_pane >= 0) return false;
    m_pane = pane;
    m_label = label;
    m_sizePercent = std::clamp(sizePercent, 0, 100);
    m_paneText = m_statusBar.paneText(pane);
    m_paneColored = m_statusBar.paneColored(pane);

    // A negative maximum gives the range 0..0, so step() stays at 0.
    setRange(0, std::max(maximum, 0));
    setValue(0);
    m_statusBar.setPaneText(pane, label);
    m_statusBar.installEventFilter(this);
    paneWidget->installEventFilter(this);
    // A temporary status message may already have hidden the pane; the bar then waits for its
    // ShowToParent.
    setVisible(!paneWidget->isHidden());
    reposition();
    return true;
}

void CProgressBar::step() {
    // With maximum 10 and value 10, step() leaves the value at 10.
    setValue(std::min(value() + 1, maximum()));
}

void CProgressBar::setPosition(int position) {
    setValue(std::clamp(position, minimum(), maximum()));
}

void CProgressBar::reposition() {
    if (m_pane < 0) return;
    if (m_statusBar.isVisible()) {
        m_statusBar.setPaneText(m_pane, m_label);
        m_statusBar.update();
    }
    const QRect paneRect = m_statusBar.paneRect(m_pane);
    const QFontMetrics metrics(m_statusBar.font());
    const int labelWidth = m_label.isEmpty() ? 0 : metrics.horizontalAdvance(m_label);
    // QRect's right() is the last pixel inside; the placement works with right edges one past it.
    const app::PaneBox bar =
        app::placeGauge({paneRect.left(), paneRect.top(), paneRect.left() + paneRect.width(),
                         paneRect.top() + paneRect.height()},
                        labelWidth, metrics.horizontalAdvance(QLatin1Char(' ')), m_sizePercent);
    // bar.bottom is one past the last row, so bottom - top is the height: a box from top 2 to
    // bottom 20 gives a bar 18 pixels high.
    const QRect placed(bar.left, bar.top, bar.width(), bar.bottom - bar.top);
    // An unchanged place is skipped, so the many filtered events only move the bar when the pane
    // has really changed.
    if (placed == m_placed) return;
    m_placed = placed;
    setGeometry(placed);
}

bool CProgressBar::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::Show:
        case QEvent::FontChange:
        case QEvent::LayoutRequest:
            reposition();
            break;
        case QEvent::HideToParent:
            // The message pane hides while the status bar shows a temporary message.
            if (watched == m_statusBar.paneWidget(m_pane)) hide();
            break;
        case QEvent::ShowToParent:
            if (watched == m_statusBar.paneWidget(m_pane)) {
                show();
                reposition();
            }
            break;
        default:
            break;
    }
    // The event always continues to the watched object; the filter only follows it.
    return QProgressBar::eventFilter(watched, event);
}

namespace {

// Owns its bar unless the status bar took it away first (its children go with it).
class StatusGauge final : public records::ProgressGauge {
public:
    explicit StatusGauge(CProgressBar* bar) : m_bar(bar) {}
    // Deleting through the pointer runs ~CProgressBar, which restores the pane; if the status bar
    // has already deleted the bar, the pointer is null and nothing is deleted.
    ~StatusGauge() override { delete m_bar.data(); }
    StatusGauge(const StatusGauge&) = delete;
    StatusGauge& operator=(const StatusGauge&) = delete;

    void step() override {
        if (m_bar) m_bar->step();
    }
    void setPosition(int position) override {
        if (m_bar) m_bar->setPosition(position);
    }

private:
    QPointer<CProgressBar> m_bar;
};

}  // namespace

records::GaugeFactory gaugeFactory(MMStatusBar& statusBar) {
    return [bar = QPointer<MMStatusBar>(&statusBar)](
               std::string_view label, int sizePercent, int maximum,
               int pane) -> std::unique_ptr<records::ProgressGauge> {
        // Once the status bar is gone, callers get nullptr, as they do for a missing pane.
        if (!bar) return nullptr;
        auto gauge = std::make_unique<CProgressBar>(*bar);
        if (!gauge->create(QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())),
                           sizePercent, maximum, pane)) {
            return nullptr;
        }
        // Ownership passes to the StatusGauge; until then the unique_ptr deletes a bar whose
        // create() failed.
        return std::make_unique<StatusGauge>(gauge.release());
    };
}

}  // namespace orvento::gui

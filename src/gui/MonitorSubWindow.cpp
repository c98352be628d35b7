#include "gui/MonitorSubWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QStyle>

#include "gui/WindowPlacement.h"

namespace orvento::gui {

// Takes the unit messages the handler hands to every receiver; the window's view will parse
// them. Until then each copy is dropped here.
class MonitorSubWindow::Receiver final : public core::MessageWindow {
public:
    using MessageWindow::MessageWindow;
    core::LResult onMessage(core::Message&) override { return 0; }
};

MonitorSubWindow::MonitorSubWindow(core::MessageLoop& loop, const QString& caption,
                                   std::string placementName, settings::SettingsStore& store,
                                   int cascadeIndex, QWidget* parent)
    : MonitorFrame(parent),
      m_receiver(std::make_unique<Receiver>(loop)),
      m_placementName(std::move(placementName)),
      m_store(store),
      m_cascadeIndex(cascadeIndex) {
    setWindowTitle(caption);
    setObjectName(QString::fromStdString(m_placementName));
    m_note = new QLabel(this);
    m_note->setAlignment(Qt::AlignCenter);
    m_note->setMargin(24);
    setWidget(m_note);
    resize(kDefaultSize);
    reset();
    QMdiSubWindow::hide();
}

MonitorSubWindow::~MonitorSubWindow() {
    stop();
}

void MonitorSubWindow::start() {
    if (m_handler != nullptr) m_handler->AddReceiver(m_receiver->id());
    m_started = true;
    m_note->setText(tr("Commissioning mode: waiting for the unit's data."));
}

void MonitorSubWindow::stop() {
    if (m_handler != nullptr) m_handler->RemoveReceiver(m_receiver->id());
    m_started = false;
    reset();
}

void MonitorSubWindow::refresh() {
    if (m_handler == nullptr || !link::isCommissioning(m_handler->linkLevel())) reset();
}

void MonitorSubWindow::reset() {
    m_note->setText(tr("No data: the unit is not in commissioning mode."));
}

void MonitorSubWindow::savePlacement() {
    gui::savePlacement(m_store, m_placementName, *this);
}

void MonitorSubWindow::restorePlacement() {
    const bool wasVisible = isVisible();
    if (hasStoredPlacement(m_store, m_placementName)) {
        gui::restorePlacement(m_store, m_placementName, *this);
    } else {
        // Without a stored place the windows open cascaded, each a title bar below and right of
        // the one before, rather than all on one spot.
        const int step = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
        setGeometry(QRect(QPoint(m_cascadeIndex * step, m_cascadeIndex * step), kDefaultSize));
    }
    // Inside the work area: as much of the window as fits, its title bar always.
    if (const QMdiArea* area = mdiArea(); area != nullptr && !area->viewport()->size().isEmpty()) {
        const QRect room(QPoint(0, 0), area->viewport()->size());
        setGeometry(fittedPlacement(room, geometry(), minimumSizeHint(), QMargins()));
    }
    if (!wasVisible) QMdiSubWindow::hide();
}

void MonitorSubWindow::bringToTop() {
    show();
    raise();
    if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
}

void MonitorSubWindow::closeEvent(QCloseEvent* event) {
    // Closing a monitoring window only hides it.
    event->ignore();
    QMdiSubWindow::hide();
}

}  // namespace orvento::gui

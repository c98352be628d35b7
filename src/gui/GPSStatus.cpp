/*
 * Builds the GPS status window on a GpsStatusModel owned by ModelFrame. A horizontal splitter
 * holds the channel list on the left and, stacked on the right, the sky plot over the C/N0 history
 * graph. A status bar of label panes sits below. The model is created without a handler link, and
 * m_model is a typed view of baseModel(). render() copies the model's texts into the list and the
 * four data panes, then repaints both graphs.
 */
#include "gui/GPSStatus.h"

#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

#include "gui/Cn0HistoryGraph.h"
#include "gui/GPSStatusView.h"
#include "gui/SkyPlot.h"
#include "monitor/GpsPosition.h"
#include "monitor/MonitorStrings.h"
#include "settings/SettingsKeys.h"

namespace orvento::gui {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

CGPSStatus::CGPSStatus(core::MessageLoop& loop, const core::StringTable& strings,
                       settings::SettingsStore& store, int cascadeIndex, QWidget* parent)
    : ModelFrame(
          std::make_unique<monitor::GpsStatusModel>(monitor::MonitorContext{loop, nullptr, {}}),
          qs(strings.text(core::strings::kGpsStatusCaption)),
          std::string(settings::kGpsStatusWindow), store, cascadeIndex, QSize(760, 380), parent),
      m_model(&static_cast<monitor::GpsStatusModel&>(baseModel())) {
    // Units follow the locale's measurement system and are set once, at construction.
    m_model->setMetric(monitor::metricByLocale());
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* split = new QSplitter(Qt::Horizontal, body);
    m_view = new CGPSStatusView(*m_model, split);
    auto* graphs = new QSplitter(Qt::Vertical, split);
    m_sky = new SkyPlot(*m_model, graphs);
    m_history = new Cn0HistoryGraph(*m_model, graphs);
    // The list gets three parts of the spare width and the graphs get two.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);

    m_statusBar = new QStatusBar(body);
    m_statusBar->setSizeGripEnabled(false);
    // One start text per pane, in Pane order. The data panes start with caption strings that
    // render() overwrites, and the zero entry marks the fill pane, which shows a single space.
    const std::uint32_t initial[kPaneCount] = {monitor::strings::kPositionPane,
                                               monitor::strings::kLatitudePane,
                                               monitor::strings::kLongitudePane,
                                               monitor::strings::kAltitudePane,
                                               monitor::strings::kUtcTimePane,
                                               monitor::strings::kTimePane,
                                               0};
    for (int pane = 0; pane < kPaneCount; ++pane) {
        auto* label = new QLabel(
            initial[pane] == 0 ? QStringLiteral(" ") : qs(monitor::text(strings, initial[pane])),
            m_statusBar);
        // Only the four panes that render() rewrites get a sunken frame; the caption labels stay
        // flat.
        const bool framed = pane == LatitudePane || pane == LongitudePane || pane == AltitudePane ||
                            pane == TimePane;
        if (framed) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Only the fill pane has stretch 1, so it takes the bar's spare width and the other panes
        // keep their natural size.
        m_statusBar->addWidget(label, pane == FillPane ? 1 : 0);
        m_panes[static_cast<std::size_t>(pane)] = label;
    }
    layout->addWidget(m_statusBar);
    setWidget(body);
    ready();
}

CGPSStatus::~CGPSStatus() = default;

QTableWidget* CGPSStatus::list() const {
    return m_view;
}

void CGPSStatus::render() {
    m_view->render();
    m_panes[LatitudePane]->setText(qs(m_model->latitudeText()));
    m_panes[LongitudePane]->setText(qs(m_model->longitudeText()));
    m_panes[AltitudePane]->setText(qs(m_model->altitudeText()));
    // The time text is padded with a space on each side inside its framed pane.
    m_panes[TimePane]->setText(qs(" " + m_model->timeText() + " "));
    m_sky->update();
    m_history->update();
}

}  // namespace orvento::gui

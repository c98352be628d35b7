/*
 * Draws each satellite's C/N0 history, as the GPS status model holds it, as a line chart. The
 * model is held by reference and read again on every paint, so a repaint shows whatever it holds
 * then. The paint lays out a plot rectangle inside room for the axis labels and draws gridlines
 * every 20 dBHz. It then places each sample by its age against the newest sample of any satellite,
 * and draws each satellite's line in the colour lineColour gives.
 */
#include "gui/Cn0HistoryGraph.h"

#include <QPainter>
#include <QPainterPath>

namespace orvento::gui {

Cn0HistoryGraph::Cn0HistoryGraph(const monitor::GpsStatusModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName("cn0History");
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

QColor Cn0HistoryGraph::lineColour(std::uint16_t satellite, const QColor& background) {
    // Golden-angle steps spread neighbouring numbers far apart round the colour wheel.
    const int hue = static_cast<int>((satellite * 137U) % 360U);
    // A dark background gets light lines (lightness 170) and a light one dark lines (90), so the
    // same hue reads on both.
    const bool dark = background.lightness() < 128;
    return QColor::fromHsl(hue, 200, dark ? 170 : 90);
}

void Cn0HistoryGraph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& p = palette();
    const QColor text = p.color(QPalette::Text);
    const QFontMetrics m = fontMetrics();
    // The left margin fits the widest level label "60" plus a 6 px gap.
    const int left = m.horizontalAdvance("60") + 6;
    // Half a line height stays free above the plot and two line heights below it for the time
    // labels.
    const QRectF plot(left, m.height() / 2.0, width() - left - 6, height() - m.height() * 2.0 - 2);
    // A widget too small for a usable plot paints only its background.
    if (plot.width() < 10 || plot.height() < 10) return;

    painter.setPen(QPen(p.color(QPalette::Mid), 1));
    // The levels step by 20 up to and including kMaxCn0, so a maximum of 60 gives gridlines at 0,
    // 20, 40 and 60.
    for (int level = 0; level <= monitor::GpsStatusModel::kMaxCn0; level += 20) {
        const double y = plot.bottom() - plot.height() * level / monitor::GpsStatusModel::kMaxCn0;
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        // Each label is drawn in the text colour, and then the grid pen is set again for the next
        // line.
        painter.setPen(text);
        painter.drawText(QPointF(2, y + m.ascent() / 2.0), QString::number(level));
        painter.setPen(QPen(p.color(QPalette::Mid), 1));
    }
    painter.setPen(text);
    painter.drawText(QRectF(plot.left(), plot.bottom() + 2, plot.width(), m.height()),
                     Qt::AlignLeft, tr("-10 min"));
    painter.drawText(QRectF(plot.left(), plot.bottom() + 2, plot.width(), m.height()),
                     Qt::AlignRight, tr("now (dBHz)"));

    const auto& history = m_model.history();
    // The newest sample of any satellite is the right edge, so all lines share one time axis and a
    // satellite that stopped reporting ends short of it.
    std::chrono::milliseconds latest{0};
    for (const auto& [satellite, samples] : history)
        if (!samples.empty()) latest = std::max(latest, samples.back().time);
    const double span =
        std::chrono::duration<double, std::milli>(monitor::GpsStatusModel::kHistorySpan).count();
    for (const auto& [satellite, samples] : history) {
        QPainterPath path;
        bool first = true;
        for (const monitor::Cn0Sample& s : samples) {
            // Example: with a ten-minute span, a sample five minutes older than the latest lands
            // halfway across the plot.
            const double age = std::chrono::duration<double, std::milli>(latest - s.time).count();
            const QPointF at(
                plot.right() - plot.width() * age / span,
                plot.bottom() - plot.height() * s.cn0 / monitor::GpsStatusModel::kMaxCn0);
            if (first)
                path.moveTo(at);
            else
                path.lineTo(at);
            first = false;
        }
        const QColor colour = lineColour(satellite, p.color(QPalette::Base));
        painter.setPen(QPen(colour, 1.6));
        painter.setBrush(Qt::NoBrush);
        // A path of a single point would draw nothing visible, so a lone sample is shown as a
        // small circle.
        if (samples.size() == 1)
            painter.drawEllipse(path.currentPosition(), 2, 2);
        else
            painter.drawPath(path);
        // The satellite number is placed at the line's last point, shifted left by the width of
        // two digits so that it stays inside the plot.
        painter.drawText(path.currentPosition() + QPointF(-m.horizontalAdvance("00") - 2, -2),
                         QString::number(satellite));
    }
}

}  // namespace orvento::gui

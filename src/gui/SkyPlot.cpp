/*
 * Draws the GPS sky plot. paintEvent() fits a square to the widget with a text-height margin for
 * the compass letters, then draws rings for 0, 30 and 60 degrees and the north-south and east-west
 * cross. Each satellite is placed through position() and coloured through levelColour() and
 * qtColour(). When the model has no extended data, a notice is written instead of the discs.
 */
#include "gui/SkyPlot.h"

#include <QPainter>
#include <cmath>
#include <numbers>

#include "gui/MonitorFrame.h"

namespace orvento::gui {

namespace {

// A C/N0 below this is drawn as fair; this value or above is drawn as good.
constexpr int kFairCn0 = 35;

}  // namespace

SkyPlot::SkyPlot(const monitor::GpsStatusModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName("skyPlot");
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

QPointF SkyPlot::position(const QRectF& square, double elevation, double azimuth) {
    // The radius shrinks linearly from the rim at 0 degrees to the centre at 90, after clamping;
    // e.g. a 200-pixel square at 30 degrees gives 100*60/90 ≈ 66.7.
    const double radius = square.width() / 2.0 * (90.0 - std::clamp(elevation, 0.0, 90.0)) / 90.0;
    const double angle = azimuth * std::numbers::pi / 180.0;
    // Azimuth 0 points up and 90 to the right; because y grows downwards, sin gives the x offset
    // and minus cos the y offset.
    return {square.center().x() + radius * std::sin(angle),
            square.center().y() - radius * std::cos(angle)};
}

monitor::CellColour SkyPlot::levelColour(int cn0, bool weak) {
    // A weak channel is drawn as bad whatever its C/N0.
    if (weak) return monitor::CellColour::Bad;
    return cn0 < kFairCn0 ? monitor::CellColour::Intermediate : monitor::CellColour::Good;
}

void SkyPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& p = palette();
    const QColor text = p.color(QPalette::Text);
    const QColor grid = p.color(QPalette::Mid);
    const int margin = fontMetrics().height() + 2;
    // The square is at least 10 pixels, so a very small widget still gets a plot.
    const int side = std::max(10, std::min(width(), height()) - 2 * margin);
    const QRectF square((width() - side) / 2.0, (height() - side) / 2.0, side, side);

    painter.setPen(QPen(grid, 1));
    for (const double elevation : {0.0, 30.0, 60.0}) {
        const double r = side / 2.0 * (90.0 - elevation) / 90.0;
        painter.drawEllipse(square.center(), r, r);
    }
    painter.drawLine(QPointF(square.center().x(), square.top()),
                     QPointF(square.center().x(), square.bottom()));
    painter.drawLine(QPointF(square.left(), square.center().y()),
                     QPointF(square.right(), square.center().y()));
    painter.setPen(text);
    const QFontMetrics m = fontMetrics();
    painter.drawText(
        QPointF(square.center().x() - m.horizontalAdvance("N") / 2.0, square.top() - 3), "N");
    painter.drawText(QPointF(square.center().x() - m.horizontalAdvance("S") / 2.0,
                             square.bottom() + m.ascent() + 1),
                     "S");
    painter.drawText(QPointF(square.right() + 3, square.center().y() + m.ascent() / 2.0), "E");
    painter.drawText(QPointF(square.left() - 3 - m.horizontalAdvance("W"),
                             square.center().y() + m.ascent() / 2.0),
                     "W");

    if (!m_model.extended()) {
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap,
                         tr("The unit sends no elevation or azimuth."));
        return;
    }
    // The disc radius is a thirtieth of the side, kept between 4 and 8 pixels; e.g. a side of 180
    // gives 6.
    const double dot = std::clamp(side / 30.0, 4.0, 8.0);
    for (int i = 0; i < monitor::GpsStatusModel::kChannels; ++i) {
        const monitor::GpsChannel& c = m_model.channels()[static_cast<std::size_t>(i)];
        // Empty channels, and satellites with both angles zero, are not drawn.
        if (c.satelliteId == 0 || (c.elevation == 0 && c.azimuth == 0)) continue;
        double azimuth = monitor::GpsStatusModel::degrees(c.azimuth);
        // Negative azimuths are moved into 0-360; e.g. -90 becomes 270, which is west.
        if (azimuth < 0) azimuth += 360.0;
        const QPointF at = position(square, monitor::GpsStatusModel::degrees(c.elevation), azimuth);
        const QColor colour = qtColour(levelColour(c.cn0, m_model.weak(i)), p);
        painter.setPen(QPen(colour, 2));
        // Weak channels are drawn as outlines only.
        painter.setBrush(m_model.weak(i) ? Qt::NoBrush : QBrush(colour));
        painter.drawEllipse(at, dot, dot);
        painter.setPen(text);
        painter.drawText(at + QPointF(dot + 2, -dot), QString::number(c.satelliteId));
    }
}

}  // namespace orvento::gui

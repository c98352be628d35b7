#include "gui/RssiHistoryGraph.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>

namespace orvento::gui {

namespace {

constexpr int kMargin = 6;                // pixels around the plot
constexpr int kAxisWidth = 44;            // pixels for the level labels at the left
constexpr int kLegendGap = 14;            // pixels between the legend's entries, in the title line
constexpr std::size_t kMinimumSpan = 30;  // samples the time axis shows at least
constexpr int kGridStep = 10;             // dB between grid lines

// Hues that stay apart from each other and readable on white and on near-black alike.
constexpr std::array<QRgb, 8> kLineColours = {
    0x1f77b4, 0xe377c2, 0x2ca02c, 0xff7f0e, 0x9467bd, 0x17becf, 0xbcbd22, 0xd62728,
};

}  // namespace

CRssiHistoryGraph::CRssiHistoryGraph(const monitor::GSMStatusModel& model,
                                     const core::StringTable& strings, QWidget* parent)
    : QWidget(parent), m_model(model), m_strings(strings) {
    setObjectName(QStringLiteral("rssiHistoryGraph"));
    setAutoFillBackground(false);
}

std::vector<std::uint16_t> CRssiHistoryGraph::channels() const {
    std::vector<std::uint16_t> out;
    for (const monitor::GSMRow& row : m_model.rows()) {
        if (row.empty() || row.bcch == monitor::kEmptyValue) continue;
        if (std::find(out.begin(), out.end(), row.bcch) == out.end()) out.push_back(row.bcch);
    }
    return out;
}

QColor CRssiHistoryGraph::lineColour(std::size_t index) {
    return QColor(kLineColours[index % kLineColours.size()]);
}

void CRssiHistoryGraph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPalette& pal = palette();
    const QColor text = pal.color(QPalette::Text);
    QColor grid = text;
    grid.setAlpha(50);
    painter.fillRect(rect(), pal.color(QPalette::Base));

    const QFontMetrics metrics(font());
    const QString title = QString::fromStdString(m_strings.text(core::strings::kRssiHistoryTitle));
    painter.setPen(text);
    painter.drawText(QPoint(kMargin, kMargin + metrics.ascent()), title);

    const int top = kMargin + metrics.height() + kMargin;
    const QRect plot(kAxisWidth, top, width() - kAxisWidth - kMargin, height() - top - kMargin);
    if (plot.width() < 20 || plot.height() < 20) return;
    const auto yOf = [&](double dbm) {
        const double span = kTopDbm - kBottomDbm;
        return plot.bottom() - (dbm - kBottomDbm) * plot.height() / span;
    };

    // Grid and level labels.
    for (int dbm = kBottomDbm; dbm <= kTopDbm; dbm += kGridStep) {
        const double y = yOf(dbm);
        painter.setPen(grid);
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        if ((dbm - kBottomDbm) % (2 * kGridStep) == 0) {
            painter.setPen(text);
            painter.drawText(
                QRectF(0, y - metrics.height() / 2.0, kAxisWidth - 4, metrics.height()),
                Qt::AlignRight | Qt::AlignVCenter, QString::number(dbm));
        }
    }
    // The weak-signal line, as the list's RSSI bar marks it.
    const monitor::Rgb good = monitor::rgb(monitor::Colour::Good);
    QPen threshold(QColor(good.red, good.green, good.blue), 1.5, Qt::DashLine);
    painter.setPen(threshold);
    painter.drawLine(QPointF(plot.left(), yOf(monitor::kRssiLow)),
                     QPointF(plot.right(), yOf(monitor::kRssiLow)));
    painter.setPen(text);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);

    const std::vector<std::uint16_t> shown = channels();
    if (shown.empty()) {
        painter.drawText(plot.adjusted(8, 0, -8, 0), Qt::AlignCenter | Qt::TextWordWrap,
                         QString::fromStdString(m_strings.text(core::strings::kRssiHistoryEmpty)));
        return;
    }
    // The time axis spans the longest history (at least a few samples, so that a new search
    // does not draw one steep line), up to what the model keeps.
    std::size_t span = kMinimumSpan;
    for (const std::uint16_t channel : shown)
        span = std::max(span, m_model.rssiHistory(channel).size());
    const double step = static_cast<double>(plot.width()) / static_cast<double>(span - 1);
    int legendX = kMargin + metrics.horizontalAdvance(title) + 2 * kLegendGap;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const std::span<const std::int16_t> samples = m_model.rssiHistory(shown[i]);
        if (samples.empty()) continue;
        const QColor colour = lineColour(i);
        painter.setPen(QPen(colour, 2));
        // The newest sample at the right edge.
        const double start = plot.right() - step * static_cast<double>(samples.size() - 1);
        QPainterPath path;
        for (std::size_t k = 0; k < samples.size(); ++k) {
            const QPointF point(start + step * static_cast<double>(k),
                                yOf(std::clamp<int>(samples[k], kBottomDbm, kTopDbm)));
            if (k == 0)
                path.moveTo(point);
            else
                path.lineTo(point);
        }
        if (samples.size() == 1) {
            painter.setBrush(colour);
            painter.drawEllipse(path.currentPosition(), 2.5, 2.5);
            painter.setBrush(Qt::NoBrush);
        } else {
            painter.drawPath(path);
        }
        // Legend in the title line: a stroke of the line's colour and the channel number.
        const QString number = QString::number(shown[i]);
        const int entry = 16 + metrics.horizontalAdvance(number);
        if (legendX + entry > width() - kMargin) continue;
        painter.fillRect(QRect(legendX, kMargin + metrics.height() / 2 - 2, 12, 4), colour);
        painter.setPen(text);
        painter.drawText(QPoint(legendX + 16, kMargin + metrics.ascent()), number);
        legendX += entry + kLegendGap;
    }
}

}  // namespace orvento::gui

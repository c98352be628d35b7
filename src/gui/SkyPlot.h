#pragma once

#include <QWidget>

#include "monitor/GpsStatusModel.h"

namespace orvento::gui {

// The satellites of the GPS status on a polar plot: the zenith in the middle, the horizon on the
// rim, north up and east to the right. Each satellite is a disc coloured by its C/N0 (green good,
// gold fair, dark red weak), filled while its channel is usable and hollow when not. Needs the
// unit's long answer: without elevation and azimuth it says so.
class SkyPlot final : public QWidget {
    Q_OBJECT
public:
    explicit SkyPlot(const monitor::GpsStatusModel& model, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {220, 220}; }
    QSize minimumSizeHint() const override { return {120, 120}; }

    // Where a satellite at this elevation and azimuth (degrees) is drawn in a plot of that square.
    static QPointF position(const QRectF& square, double elevation, double azimuth);
    // The colour of a C/N0 level.
    static monitor::CellColour levelColour(int cn0, bool weak);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const monitor::GpsStatusModel& m_model;
};

}  // namespace orvento::gui

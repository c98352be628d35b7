#pragma once

#include <QColor>
#include <QWidget>

#include "monitor/GpsStatusModel.h"

namespace orvento::gui {

// Each satellite's C/N0 over the last ten minutes, one line a satellite, from the samples the GPS
// status model keeps: time runs left to right up to the latest sample, C/N0 0 to 60 dBHz bottom to
// top. The lines take well-separated hues that read on light and dark backgrounds alike.
class Cn0HistoryGraph final : public QWidget {
    Q_OBJECT
public:
    explicit Cn0HistoryGraph(const monitor::GpsStatusModel& model, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {300, 160}; }
    QSize minimumSizeHint() const override { return {160, 100}; }

    // The colour of a satellite's line, readable on the given background.
    static QColor lineColour(std::uint16_t satellite, const QColor& background);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const monitor::GpsStatusModel& m_model;
};

}  // namespace orvento::gui

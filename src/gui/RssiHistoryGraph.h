#pragma once

#include <QColor>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "core/StringTable.h"
#include "monitor/GSMStatusModel.h"

namespace orvento::gui {

// The received level of every channel the search has found, one line per channel over the search
// results since the search started (the model keeps the latest ones), with the -90 dBm line below
// which a cell is too weak. Drawn in the palette's colours, so that it reads in light and dark
// themes alike; each channel keeps its colour for as long as it is listed.
class CRssiHistoryGraph final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTopDbm = -30;
    static constexpr int kBottomDbm = -120;

    CRssiHistoryGraph(const monitor::GSMStatusModel& model, const core::StringTable& strings,
                      QWidget* parent = nullptr);

    // The channels drawn, in row order (each once).
    std::vector<std::uint16_t> channels() const;
    // The line colour of the channel at position index of channels().
    static QColor lineColour(std::size_t index);

    QSize sizeHint() const override { return {600, 170}; }
    QSize minimumSizeHint() const override { return {200, 110}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const monitor::GSMStatusModel& m_model;
    const core::StringTable& m_strings;
};

}  // namespace orvento::gui

#pragma once

#include <QProgressBar>
#include <QRect>
#include <QString>

#include "records/ProgressGauge.h"

namespace orvento::gui {

class MMStatusBar;

// A progress bar shown in a status-bar pane beside a label while an operation runs. The bar is a
// child of the status bar laid over the pane; it follows the pane when the status bar changes
// size. When the bar goes, the pane gets back the text it had before.
class CProgressBar final : public QProgressBar, public records::ProgressGauge {
    Q_OBJECT

public:
    static constexpr int kSpacesAfterLabel = 4;

    // The bar stays hidden until create().
    explicit CProgressBar(MMStatusBar& statusBar);
    ~CProgressBar() override;

    // Shows the bar in pane `pane` with label written into the pane: range 0..maximum (below 0 is
    // taken as 0), step 1, sizePercent of the pane's width beside the label. False for a pane the
    // status bar does not have, or when the bar was already created.
    bool create(const QString& label, int sizePercent, int maximum, int pane);

    // Advances the bar by one step; it stops at the maximum.
    void step() override;
    void setPosition(int position) override;

    // Writes the label and moves the bar to where it belongs in the pane now.
    void reposition();

    QString label() const { return m_label; }
    int pane() const { return m_pane; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MMStatusBar& m_statusBar;
    QString m_label;
    int m_sizePercent = 100;
    int m_pane = -1;             // -1 until created
    QString m_paneText;          // the pane's text before the label replaced it
    bool m_paneColored = false;  // the pane was drawn in its own colours before
    QRect m_placed;              // where the bar was last put, in status-bar coordinates
};

// The gauges the records show while they run, as bars in the status bar. A gauge that outlives
// the status bar does nothing; the factory returns nullptr once the status bar is gone or for a
// pane it does not have.
records::GaugeFactory gaugeFactory(MMStatusBar& statusBar);

}  // namespace orvento::gui

#pragma once

#include <QColor>
#include <QRect>
#include <QStatusBar>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "core/StringTable.h"

namespace orvento::gui {

class StatusPane;

// The main window's status bar. Panes, left to right: 0 the message pane (stretches; command
// prompts and messages), 1 and 2 fixed-width information panes, then the key indicators CAP, NUM
// and SCRL. A pane can be given its own colours; the status bar then draws it itself.
class MMStatusBar final : public QStatusBar {
    Q_OBJECT

public:
    static constexpr int kMessagePane = 0;
    static constexpr int kCapsPane = 3;
    static constexpr int kNumPane = 4;
    static constexpr int kScrollPane = 5;
    static constexpr int kPaneCount = 6;
    static constexpr int kPane1Width = 80;   // pixels
    static constexpr int kPane2Width = 130;  // pixels
    static constexpr int kTextMargin = 2;    // pixels from a pane's left edge to its text

    // A pane drawn in its own colours.
    struct ColoredPane {
        int pane = 0;
        QColor textColor;
        std::optional<QColor> background;  // none: the status bar shows through
        QString text;
        int indent = 0;  // pixels of left indent beyond the text margin
    };

    MMStatusBar(const core::StringTable& strings, QWidget* parent = nullptr);
    ~MMStatusBar() override;

    // Plain text in the pane's default look. A coloured pane keeps its colour record, but is drawn
    // plainly until the record is applied again. Out-of-range panes are ignored.
    void setPaneText(int pane, const QString& text);
    // What the pane shows; empty for an out-of-range pane.
    QString paneText(int pane) const;
    // The pane's rectangle in status-bar coordinates; empty for an out-of-range pane.
    QRect paneRect(int pane) const;
    // The widget of a pane, for code that follows its geometry; nullptr when out of range.
    QWidget* paneWidget(int pane) const;

    // Shows text in the pane in textColor (the palette's window-text colour when invalid) on
    // background (transparent when none), indent pixels further right than plain text. Adds or
    // updates the pane's colour record.
    void setPaneColors(int pane, const QString& text, QColor textColor,
                       std::optional<QColor> background, int indent = 0);
    const std::vector<ColoredPane>& coloredPanes() const { return m_colored; }
    // Whether the pane is drawn from its colour record right now.
    bool paneColored(int pane) const;
    // Draws the pane from its colour record again; false when it has none.
    bool reapplyColoredPane(int pane);
    // After the indicators' update: pane 3's colour record, if any, is applied again so that the
    // update does not leave it plain. Also done after every size change.
    void reapplyColoredPanes();

    // The lock keys' states when the platform can tell them; unknown keys show greyed.
    void setKeyStates(std::optional<bool> caps, std::optional<bool> num,
                      std::optional<bool> scroll);
    // The indicators' default update: CAP, NUM and SCRL written plainly into panes 3 to 5, each
    // enabled when its key is known to be on, greyed otherwise.
    void updateKeyIndicators();
    // Whether an indicator pane (3 to 5) shows enabled.
    bool indicatorEnabled(int pane) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool validPane(int pane) const { return pane >= 0 && pane < kPaneCount; }
    const ColoredPane* recordOf(int pane) const;

    std::array<StatusPane*, kPaneCount> m_panes{};
    std::vector<ColoredPane> m_colored;
    std::array<std::optional<bool>, 3> m_keys{};  // caps, num, scroll; none: unknown
};

}  // namespace orvento::gui

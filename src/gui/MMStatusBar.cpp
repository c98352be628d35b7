/*
 * Builds the main status bar from six StatusPane widgets: a stretching message pane, two
 * information panes with minimum widths, and the CAP, NUM and SCRL indicators sized to their text.
 * Each pane is drawn either plainly or from a ColoredPane record. MMStatusBar keeps one record per
 * pane in m_colored, so a pane overwritten with plain text can be drawn from its record again;
 * updateKeyIndicators does such an overwrite for panes 3 to 5. Key states are stored by
 * setKeyStates and shown only when updateKeyIndicators runs.
 */
#include "gui/MMStatusBar.h"

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>

#include "gui/ProgressBar.h"

namespace orvento::gui {

namespace {
// The key indicators' texts, panes 3 to 5.
constexpr std::array<const char*, 3> kIndicatorTexts{"CAP", "NUM", "SCRL"};
constexpr int kIndicatorPadding = 8;  // pixels around an indicator's text
}  // namespace

// One pane: a text drawn plainly (greyed when disabled) or in the colours of its record.
class StatusPane final : public QWidget {
public:
    explicit StatusPane(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    // The indicators are written on every update pass: an unchanged plain text changes nothing.
    void setPlain(const QString& text) {
        // The early return applies only to a plain pane; a coloured pane with the same text still
        // falls through so that it goes back to plain drawing.
        if (text == m_text && !m_colors) return;
        setText(text);
        m_colors.reset();
        update();
    }
    void setColored(const MMStatusBar::ColoredPane& record) {
        setText(record.text);
        m_colors = record;
        update();
    }
    const QString& text() const { return m_text; }
    bool colored() const { return m_colors.has_value(); }

    // Width is the text plus the margin on both sides: a 60-pixel text asks for 64 pixels.
    QSize sizeHint() const override {
        return {fontMetrics().horizontalAdvance(m_text) + 2 * MMStatusBar::kTextMargin,
                fontMetrics().height() + 2};
    }
    QSize minimumSizeHint() const override { return {0, fontMetrics().height() + 2}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QRect area = rect();
        if (m_colors) {
            if (m_colors->background) painter.fillRect(area, *m_colors->background);
            painter.setPen(m_colors->textColor);
            // The coloured text starts kTextMargin plus indent pixels in; with indent 4 that is 6
            // pixels from the left edge.
            area.setLeft(area.left() + MMStatusBar::kTextMargin + m_colors->indent);
        } else {
            // A disabled pane, such as an indicator whose key is off or unknown, draws in the
            // palette's disabled text colour, which is how indicators show greyed.
            const auto group = isEnabled() ? QPalette::Active : QPalette::Disabled;
            painter.setPen(palette().color(group, QPalette::WindowText));
            area.setLeft(area.left() + MMStatusBar::kTextMargin);
        }
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
    }

private:
    // A new text may need another width: the status bar lays the panes out again.
    void setText(const QString& text) {
        if (text == m_text) return;
        m_text = text;
        updateGeometry();
    }

    QString m_text;
    std::optional<MMStatusBar::ColoredPane> m_colors;
};

MMStatusBar::MMStatusBar(const core::StringTable& strings, QWidget* parent) : QStatusBar(parent) {
    for (auto& pane : m_panes)
        pane = new StatusPane(this);
    // Pane 0 goes into the normal area with stretch 1, taking whatever width the permanent panes
    // on the right leave over.
    addWidget(m_panes[kMessagePane], 1);

    // The information panes have their width, and grow when a text needs more (a font larger
    // than the one the widths were chosen for must not cut "Access Level: Full Control").
    for (const auto& [pane, width] : {std::pair{1, kPane1Width}, std::pair{2, kPane2Width}}) {
        m_panes[static_cast<std::size_t>(pane)]->setMinimumWidth(width);
        m_panes[static_cast<std::size_t>(pane)]->setSizePolicy(QSizePolicy::Fixed,
                                                               QSizePolicy::Fixed);
    }
    m_panes[1]->setPlain(QString::fromStdString(strings.text(core::strings::kProgressPane)));
    m_panes[2]->setPlain(QString::fromStdString(strings.text(core::strings::kAccessLevelPane)));
    for (int pane = 1; pane < kPaneCount; ++pane)
        addPermanentWidget(m_panes[static_cast<std::size_t>(pane)]);

    // Each indicator pane is as wide as its text; the text stays even while the key is off.
    for (int pane = kCapsPane; pane <= kScrollPane; ++pane) {
        const QString text = kIndicatorTexts[static_cast<std::size_t>(pane - kCapsPane)];
        // The width uses the status bar's font: the text's advance plus 8 pixels of padding.
        m_panes[static_cast<std::size_t>(pane)]->setFixedWidth(
            fontMetrics().horizontalAdvance(text) + kIndicatorPadding);
    }
    // All keys are still unknown here, so the three indicators start greyed.
    updateKeyIndicators();
}

MMStatusBar::~MMStatusBar() {
    // Gauges restore their pane's text when they go, so they go while the panes still exist.
    const auto gauges = findChildren<CProgressBar*>(Qt::FindDirectChildrenOnly);
    // The children are collected into a list before any is deleted, so deleting does not disturb
    // the walk; this runs before the QStatusBar destructor deletes the panes.
    for (CProgressBar* gauge : gauges)
        delete gauge;
}

void MMStatusBar::setPaneText(int pane, const QString& text) {
    if (!validPane(pane)) return;
    m_panes[static_cast<std::size_t>(pane)]->setPlain(text);
}

QString MMStatusBar::paneText(int pane) const {
    return validPane(pane) ? m_panes[static_cast<std::size_t>(pane)]->text() : QString();
}

QRect MMStatusBar::paneRect(int pane) const {
    return validPane(pane) ? m_panes[static_cast<std::size_t>(pane)]->geometry() : QRect();
}

QWidget* MMStatusBar::paneWidget(int pane) const {
    return validPane(pane) ? m_panes[static_cast<std::size_t>(pane)] : nullptr;
}

void MMStatusBar::setPaneColors(int pane, const QString& text, QColor textColor,
                                std::optional<QColor> background, int indent) {
    if (!validPane(pane)) return;
    // An invalid colour is replaced by the palette's window-text colour at the time of this call;
    // it is not looked up again when painting.
    ColoredPane record{pane,
                       textColor.isValid() ? textColor : palette().color(QPalette::WindowText),
                       background, text, indent};
    // At most one record per pane: a second call for the same pane replaces the first rather than
    // adding another.
    const auto it = std::find_if(m_colored.begin(), m_colored.end(),
                                 [pane](const ColoredPane& c) { return c.pane == pane; });
    if (it == m_colored.end()) {
        m_colored.push_back(record);
    } else {
        *it = record;
    }
    m_panes[static_cast<std::size_t>(pane)]->setColored(record);
}

bool MMStatusBar::paneColored(int pane) const {
    return validPane(pane) && m_panes[static_cast<std::size_t>(pane)]->colored();
}

const MMStatusBar::ColoredPane* MMStatusBar::recordOf(int pane) const {
    const auto it = std::find_if(m_colored.begin(), m_colored.end(),
                                 [pane](const ColoredPane& c) { return c.pane == pane; });
    return it == m_colored.end() ? nullptr : &*it;
}

// Out-of-range panes never get a record, so the unchecked index below only ever sees valid panes.
bool MMStatusBar::reapplyColoredPane(int pane) {
    const ColoredPane* record = recordOf(pane);
    if (record == nullptr) return false;
    m_panes[static_cast<std::size_t>(pane)]->setColored(*record);
    return true;
}

void MMStatusBar::reapplyColoredPanes() {
    reapplyColoredPane(kCapsPane);
}

void MMStatusBar::setKeyStates(std::optional<bool> caps, std::optional<bool> num,
                               std::optional<bool> scroll) {
    // Only stored; the indicators change at the next updateKeyIndicators.
    m_keys = {caps, num, scroll};
}

void MMStatusBar::updateKeyIndicators() {
    for (int pane = kCapsPane; pane <= kScrollPane; ++pane) {
        const auto index = static_cast<std::size_t>(pane - kCapsPane);
        StatusPane* widget = m_panes[static_cast<std::size_t>(pane)];
        widget->setPlain(kIndicatorTexts[index]);
        // An unknown key counts as off.
        widget->setEnabled(m_keys[index].value_or(false));
    }
}

bool MMStatusBar::indicatorEnabled(int pane) const {
    return pane >= kCapsPane && pane <= kScrollPane &&
           m_panes[static_cast<std::size_t>(pane)]->isEnabled();
}

void MMStatusBar::resizeEvent(QResizeEvent* event) {
    QStatusBar::resizeEvent(event);
    reapplyColoredPanes();
}

}  // namespace orvento::gui

#pragma once

#include <QPoint>
#include <functional>

#include "app/CoordinateModel.h"
#include "core/Prompt.h"
#include "core/StringTable.h"
#include "gui/GCMultiFieldEdit.h"

class QAction;
class QMenu;

namespace orvento::gui {

// A latitude or longitude box: hemisphere, degrees, minutes and seconds, each changed on its own
// with the keyboard (see app::CoordinateModel for the rules). Keys: Left/Right/Space move between
// fields, H/D/M/X go to the hemisphere, degrees, minutes and seconds, Up/Down step the field,
// Backspace/Delete reset it, and letters and digits type into it. The context menu (right button,
// the Menu key or Shift+F10) resets the whole value or the current field.
//
// The owner sets and reads the value in decimal degrees and hears of every change through
// valueChanged. Checking the value against the unit's limits is the owner's business.
class CGCLatLongAbstractBase : public CGCMultiFieldEdit {
    Q_OBJECT

public:
    // Shows the menu at a global position and returns the action chosen (nullptr: none).
    using MenuRunner = std::function<QAction*(QMenu& menu, const QPoint& globalPosition)>;

    // false (and no change) for a value that is not a number or beyond the maximum degrees.
    bool setValue(double degrees);
    double value() const { return m_model.value(); }
    // See app::CoordinateModel::setStyle; the program's boxes use the angle-symbol form.
    bool setCoordinateStyle(unsigned bits);
    unsigned coordinateStyle() const { return m_model.style(); }

    void setReadOnly(bool readOnly);
    bool isReadOnly() const override { return m_model.isReadOnly(); }

    std::optional<app::CoordinatePart> currentPart() const { return m_model.currentPart(); }
    // Every field back to its start (the first hemisphere and zero).
    void reset();

    // Replaces the way the context menu is shown (tests choose an item without a popup).
    void setMenuRunner(MenuRunner runner) { m_menuRunner = std::move(runner); }

signals:
    void valueChanged(double degrees);

protected:
    CGCLatLongAbstractBase(app::CoordinateKind kind, const core::StringTable& strings,
                           core::Prompt& prompt, QWidget* parent);

    const app::MultiFieldText& fieldText() const override { return m_model.layout(); }
    app::KeyOutcome forwardKey(app::EntryKey key) override;
    app::KeyOutcome forwardChar(char32_t ch) override;
    void forwardClick(int position) override;
    QString currentFieldDescription() const override;
    void fieldsChanged() override;

    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void showContextMenu(const QPoint& globalPosition);
    void reportMenuFailure();
    void announceValue();

    const core::StringTable& m_strings;
    core::Prompt& m_prompt;
    app::CoordinateModel m_model;
    MenuRunner m_menuRunner;
    double m_lastValue = 0.0;
    bool m_lastNegative = false;
};

}  // namespace orvento::gui

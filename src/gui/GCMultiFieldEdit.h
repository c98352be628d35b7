#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include "app/MultiFieldText.h"

namespace orvento::gui {

// An entry box made of fields (app::MultiFieldText) that the user changes one at a time with the
// keyboard. The box draws the text with the current field highlighted while it has the focus and
// hands keys, typed characters and clicks to its model; the text can never be edited freely or
// selected by dragging. Tab and Shift+Tab, Return and Escape pass on to the window, so the box
// works in dialogs with the keyboard alone. Screen readers get the text as the box's value and
// the current field in its description.
class CGCMultiFieldEdit : public QWidget {
    Q_OBJECT

public:
    explicit CGCMultiFieldEdit(QWidget* parent = nullptr);

    QString text() const;
    int currentField() const { return fieldText().currentField(); }
    // Where a field is drawn, in the box's coordinates (empty for an unknown field).
    QRect fieldRect(int index) const;
    // Whether the fields may be changed (navigation works either way).
    virtual bool isReadOnly() const { return false; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    virtual const app::MultiFieldText& fieldText() const = 0;
    virtual app::KeyOutcome forwardKey(app::EntryKey key) = 0;
    virtual app::KeyOutcome forwardChar(char32_t ch) = 0;
    virtual void forwardClick(int position) = 0;
    // What screen readers say about the current field.
    virtual QString currentFieldDescription() const = 0;
    // After every key, character or click that reached the model.
    virtual void fieldsChanged() {}

    // Redraws and tells screen readers about the new text and field; call after the model changed
    // outside a key or a click.
    void refresh();

    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QRect textRect() const;
    // The character under x (box coordinates), or -1 left of the text.
    int positionAt(int x) const;
    void afterAction(app::KeyOutcome outcome);

    QString m_announcedText;
};

}  // namespace orvento::gui

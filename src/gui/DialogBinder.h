#pragma once

#include <QDateTime>
#include <QObject>
#include <functional>
#include <map>

#include "app/dialogs/DialogModel.h"

class QWidget;

namespace orvento::gui {

// Ties the widgets of a parameter dialog to its model by control id. apply() copies what the
// model holds into the widgets; the user's edits go the other way as the model's setText, click,
// select, setDate and focusLost. The widgets it knows: CSmartEdit and other line edits (Edit),
// QLabel (Label), QCheckBox (Check), QRadioButton (Radio), QComboBox (Combo), QDateTimeEdit and
// its date and time forms (Date), the latitude and longitude boxes (Coordinate) and push buttons
// (Button, whose clicks it reports as buttonClicked). Texts the binder sets itself never count as
// the user's edits.
class DialogBinder final : public QObject {
    Q_OBJECT

public:
    // Receives the outcome of a focus loss that the dialog must act on.
    using OutcomeHandler = std::function<void(const app::Outcome&)>;

    DialogBinder(app::DialogModel& model, OutcomeHandler onOutcome, QObject* parent = nullptr);
    ~DialogBinder() override;

    // Binds widget to the model's control id; a widget of a kind the binder does not know is only
    // enabled, disabled, shown and hidden.
    void bind(int control, QWidget* widget);
    // The widget bound to control, or nullptr.
    QWidget* widget(int control) const;
    // Copies the state of every bound control into its widget.
    void apply();
    // Puts the focus into control, with its text selected.
    void focus(int control);
    // While held, losing the focus is not reported (a message box of the dialog is taking it).
    void holdFocusChecks(bool hold) { m_focusChecksHeld = hold; }
    // Stops all forwarding: the model is about to go.
    void detach();

    // The "no date" value of a date picker: the picker shows a blank then.
    static QDateTime noDate();

signals:
    void buttonClicked(int control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyControl(const app::DialogControl& control, QWidget* widget);
    void connectWidget(int control, QWidget* widget);
    int controlOf(const QObject* widget) const;

    app::DialogModel* m_model;
    OutcomeHandler m_onOutcome;
    std::map<int, QWidget*> m_widgets;
    bool m_applying = false;  // the binder itself changes the widgets
    bool m_focusChecksHeld = false;
};

}  // namespace orvento::gui

#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "app/dialogs/DialogModel.h"
#include "app/dialogs/RecordDialogModel.h"
#include "core/Prompt.h"
#include "gui/DialogBinder.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QDialogButtonBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace orvento::gui {

class CSmartEdit;
class CGCLatitudeCtrl;
class CGCLongitudeCtrl;

// What a parameter dialog needs from the program: its model's context (records, texts, access
// level) and the prompt its message boxes go through.
struct ParamDialogContext {
    app::DialogContext model;
    core::Prompt& prompt;
};

// Base of the parameter dialogs: a modal dialog that renders its model (see the note in
// app/dialogs/DialogModel.h). A dialog creates its model, hands it to adopt(), builds its widgets
// with the helpers below (each bound to its control id) and calls start(), which shows the
// model's state and opens it. From then on the model decides: what the widgets show, when OK and
// the boxes are enabled, when the dialog closes and which message box it shows.
class CParamDialog : public QDialog, public app::DialogModel::View {
    Q_OBJECT

public:
    ~CParamDialog() override;

    // The widget of a control id (a control's object name is "control<id>"), or nullptr.
    QWidget* control(int id) const;
    app::DialogModel& dialogModel() const { return *m_model; }

    // DialogModel::View
    void refresh() override;
    void act(const app::Outcome& outcome) override;

    // Cancel, Escape and the window's close button: as the model says.
    void reject() override;

protected:
    CParamDialog(const core::StringTable& strings, core::Prompt& prompt, QWidget* parent);

    // Takes the model; call before creating widgets.
    void adopt(std::unique_ptr<app::DialogModel> model);
    // Shows the model's state and opens it; the outcome of opening is acted on once the dialog
    // runs (a dialog that cannot read closes with its message).
    void start();
    // A button other than OK and Cancel was clicked.
    virtual void buttonClicked(int id) { (void)id; }

    // Widgets bound to control ids.
    CSmartEdit* edit(int id);
    QLabel* valueLabel(int id);
    QCheckBox* check(int id, const QString& text);
    QRadioButton* radio(int id, const QString& text);
    QComboBox* combo(int id);
    // A date picker (format "yyyy-MM-dd" with a calendar) or a time picker ("HH:mm:ss").
    QDateTimeEdit* datePicker(int id, const QString& format, bool calendar);
    CGCLatitudeCtrl* latitude(int id);
    CGCLongitudeCtrl* longitude(int id);
    QPushButton* button(int id, const QString& text);
    // OK, and Cancel when the model has one, bound to their ids.
    QDialogButtonBox* buttonBox();

    const core::StringTable& strings() const { return m_strings; }
    core::Prompt& prompt() const { return m_prompt; }

private:
    void onButton(int id);
    template <class Widget>
    Widget* bound(int id, Widget* widget);

    const core::StringTable& m_strings;
    core::Prompt& m_prompt;
    std::unique_ptr<app::DialogModel> m_model;
    DialogBinder* m_binder = nullptr;
    bool m_finished = false;  // the dialog has ended; later outcomes are dropped
};

// Whether altitudes show in feet: the system locale measures in imperial units. As the GPS model
// takes it: "0" metric, "1" imperial.
std::optional<std::string> localeMeasure();

}  // namespace orvento::gui

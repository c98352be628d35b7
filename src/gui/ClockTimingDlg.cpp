/*
 * Builds the clock-out timing dialog on CParamDialog. The constructor creates a ClockTimingModel
 * from the context, keeps a raw pointer for model(), and passes ownership to the base through
 * adopt. It then lays out three boxes in seconds and the base's button box.
 */
#include "gui/ClockTimingDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "gui/SmartEdit.h"

namespace orvento::gui {

using app::ClockTimingModel;

CClockTimingDlg::CClockTimingDlg(const ParamDialogContext& context, QWidget* parent)
    : CParamDialog(context.model.strings, context.prompt, parent) {
    setWindowTitle(tr("Clock out timing settings"));
    auto model = std::make_unique<ClockTimingModel>(context.model);
    // The raw pointer is taken before the move, which leaves the unique_ptr empty.
    m_clock = model.get();
    adopt(std::move(model));

    // A box in seconds.
    const auto seconds = [this](int id) {
        auto* row = new QHBoxLayout;
        // Each box comes from the base's edit for that field id and is followed by an "s" label.
        row->addWidget(edit(id));
        row->addWidget(new QLabel(tr("s"), this));
        return row;
    };
    auto* form = new QFormLayout;
    form->addRow(tr("Time from fix lost to fix lost alarm:"),
                 seconds(ClockTimingModel::kFixLostAlarmTime));
    form->addRow(tr("Time from fix lost to clocks out alarm:"),
                 seconds(ClockTimingModel::kClocksOutAlarmTime));
    form->addRow(tr("Time from clocks out alarm to clock disable:"),
                 seconds(ClockTimingModel::kClockDisableTime));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttonBox());
    // start is called last, after every box and the button box are in the layout.
    start();
}

}  // namespace orvento::gui

/*
 * Builds the System Parameters dialog on top of CParamDialog. It creates an app::SystemParamModel
 * from the context, keeps a raw pointer to it for model(), and hands ownership to the base with
 * adopt. The base's combo, radio and edit helpers make each row's widget from one of the model's
 * field ids. start is called last, once every widget exists.
 */
#include "gui/SystemParamDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include "gui/SmartEdit.h"

namespace orvento::gui {

using app::SystemParamModel;

CSystemParamDlg::CSystemParamDlg(const ParamDialogContext& context, QWidget* parent)
    : CParamDialog(context.model.strings, context.prompt, parent) {
    setWindowTitle(tr("System Parameters"));
    auto model = std::make_unique<SystemParamModel>(context.model);
    m_system = model.get();
    adopt(std::move(model));

    // An OFF/ON pair of one group.
    const auto pair = [this](int off, int on) {
        auto* row = new QHBoxLayout;
        row->addWidget(radio(off, tr("OFF")));
        row->addWidget(radio(on, tr("ON")));
        row->addStretch();
        return row;
    };
    auto* form = new QFormLayout;
    form->addRow(tr("BTS Type:"), combo(SystemParamModel::kBtsType));
    form->addRow(tr("Alarms:"), pair(SystemParamModel::kAlarmsOff, SystemParamModel::kAlarmsOn));
    form->addRow(tr("Automatic Clock Output:"),
                 pair(SystemParamModel::kClockOutputOff, SystemParamModel::kClockOutputOn));
    form->addRow(tr("Frame Number Offset:"), edit(SystemParamModel::kFrameNumberOffset));
    CSmartEdit* neighbours = edit(SystemParamModel::kNeighbourList);
    // Sixty widths of the digit 0 in the box's own font, so a long list shows without scrolling.
    neighbours->setMinimumWidth(neighbours->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 60);
    form->addRow(tr("Default Neighbour List:"), neighbours);
    form->addRow(tr("Time Slot Offset:"), edit(SystemParamModel::kTimeSlotOffset));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttonBox());
    start();
}

}  // namespace orvento::gui

/*
 * Builds the time-calculation settings dialog over a TimeCalculationModel, in the order
 * CParamDialog requires: the model is adopted before any widget is created, and start() comes
 * last.
 */
#include "gui/RFParamDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "gui/SmartEdit.h"

namespace orvento::gui {

using app::TimeCalculationModel;

CRFParamDlg::CRFParamDlg(const ParamDialogContext& context, QWidget* parent)
    : CParamDialog(context.model.strings, context.prompt, parent) {
    setWindowTitle(tr("Time Calculation Settings"));
    auto model = std::make_unique<TimeCalculationModel>(context.model);
    // m_rf keeps a typed pointer to the model, which the base owns from now on, so the pointer
    // stays valid as long as the dialog.
    m_rf = model.get();
    adopt(std::move(model));

    auto* form = new QFormLayout;
    form->addRow(tr("GPS Antenna Delay:"), edit(TimeCalculationModel::kGpsAntennaDelay));
    form->addRow(tr("GSM Antenna Delay:"), edit(TimeCalculationModel::kGsmAntennaDelay));
    form->addRow(tr("Frame Clock Delay:"), edit(TimeCalculationModel::kFrameClockDelay));
    form->addRow(tr("External Frame Clock Delay:"),
                 edit(TimeCalculationModel::kExtFrameClockDelay));
    // The DAC and correction values are read-only labels the model fills; only the four delays are
    // editable.
    form->addRow(tr("VC-TCXO DAC Value:"), valueLabel(TimeCalculationModel::kDacValue));
    form->addRow(tr("AT Correction Value:"), valueLabel(TimeCalculationModel::kAtCorrection));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttonBox());
    start();
}

}  // namespace orvento::gui

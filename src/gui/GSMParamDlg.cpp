/*
 * Builds the GSM parameter dialog. A GsmParamModel is adopted by the base dialog, with a raw
 * pointer kept for model(). A group of two radio buttons, one per band pair, is bound to the
 * model's band ids before start().
 */
#include "gui/GSMParamDlg.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orvento::gui {

using app::GsmParamModel;

CGSMParamDlg::CGSMParamDlg(const ParamDialogContext& context, QWidget* parent)
    : CParamDialog(context.model.strings, context.prompt, parent) {
    setWindowTitle(tr("GSM Parameters"));
    auto model = std::make_unique<GsmParamModel>(context.model);
    m_gsm = model.get();
    adopt(std::move(model));

    auto* band = new QGroupBox(tr("GSM Band"), this);
    auto* bands = new QVBoxLayout(band);
    bands->addWidget(radio(GsmParamModel::kBand900, tr("900/1800 MHz")));
    bands->addWidget(radio(GsmParamModel::kBand850, tr("850/1900 MHz")));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(band);
    layout->addWidget(buttonBox());
    start();
}

}  // namespace orvento::gui

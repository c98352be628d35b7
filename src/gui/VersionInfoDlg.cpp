/*
 * Builds the read-only version dialog. A VersionInfoModel made from the context's model is handed
 * to the base dialog. A form then shows one value label per version field, above the base dialog's
 * button box.
 */
#include "gui/VersionInfoDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvento::gui {

using app::VersionInfoModel;

CVersionInfoDlg::CVersionInfoDlg(const ParamDialogContext& context, QWidget* parent)
    : CParamDialog(context.model.strings, context.prompt, parent) {
    setWindowTitle(tr("Version Information"));
    auto model = std::make_unique<VersionInfoModel>(context.model);
    // The raw pointer is taken before the unique_ptr goes to adopt, because the move may leave
    // model empty.
    m_version = model.get();
    adopt(std::move(model));

    auto* form = new QFormLayout;
    form->addRow(tr("SW Version:"), valueLabel(VersionInfoModel::kSoftwareVersion));
    form->addRow(tr("DSP SW Version:"), valueLabel(VersionInfoModel::kDspVersion));
    form->addRow(tr("GPS SW Version:"), valueLabel(VersionInfoModel::kGpsVersion));
    form->addRow(tr("FPGA Version:"), valueLabel(VersionInfoModel::kFpgaVersion));
    form->addRow(tr("HW Version:"), valueLabel(VersionInfoModel::kHwVersion));
    form->addRow(tr("Serial Number:"), valueLabel(VersionInfoModel::kSerialNumber));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttonBox());
    start();
}

}  // namespace orvento::gui

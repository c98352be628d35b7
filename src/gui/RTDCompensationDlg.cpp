/*
 * Builds the RTD delay compensation dialog. The model is made from the context's model and handed
 * to the base dialog through adopt(). Its controls are laid out as a channel-count field above a
 * two-column grid of CI and delay edits, with the base's button box last. start() is called only
 * after every edit has been created.
 */
#include "gui/RTDCompensationDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "gui/SmartEdit.h"

namespace orvento::gui {

using app::RtdCompensationModel;

CRTDCompensationDlg::CRTDCompensationDlg(const ParamDialogContext& context, QWidget* parent)
    : CParamDialog(context.model.strings, context.prompt, parent) {
    setWindowTitle(tr("RTD Delay Compensation settings"));
    auto model = std::make_unique<RtdCompensationModel>(context.model);
    // The raw pointer is taken before the unique_ptr is moved into adopt(), so model() still
    // reaches the model that the base now holds.
    m_rtd = model.get();
    adopt(std::move(model));

    auto* count = new QFormLayout;
    count->addRow(tr("Number of channels to compensate"),
                  edit(RtdCompensationModel::kChannelCount));

    // Two columns of rows, N1-N8 and N9-N15, each row: name, CI, delay.
    constexpr int kFirstColumnRows = 8;
    auto* grid = new QGridLayout;
    for (int column = 0; column < 2; ++column) {
        grid->addWidget(new QLabel(tr("CI"), this), 0, column * 3 + 1);
        grid->addWidget(new QLabel(tr("Delay (ns)"), this), 0, column * 3 + 2);
    }
    // Rows 0-7 fill the first block and the rest the second, one line below the headings each;
    // e.g. row 10 is labelled N11 and sits on line (10-8)+1 = 3 in grid columns 3-5.
    for (std::size_t row = 0; row < RtdCompensationModel::kRows; ++row) {
        const int r = static_cast<int>(row);
        const int column = r < kFirstColumnRows ? 0 : 3;
        const int line = (r < kFirstColumnRows ? r : r - kFirstColumnRows) + 1;
        grid->addWidget(new QLabel(tr("N%1").arg(r + 1), this), line, column);
        grid->addWidget(edit(RtdCompensationModel::ciControl(row)), line, column + 1);
        grid->addWidget(edit(RtdCompensationModel::delayControl(row)), line, column + 2);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(count);
    layout->addLayout(grid);
    layout->addWidget(buttonBox());
    start();
}

}  // namespace orvento::gui

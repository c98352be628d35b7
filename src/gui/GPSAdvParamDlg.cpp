/*
 * Builds the advanced GPS dialog. An AdvancedGpsModel is bound to the caller's CGPSData record and
 * handed to the base dialog. The form gets one wide edit per setup string and the shared button
 * box, and start() then hands control to the base dialog.
 */
#include "gui/GPSAdvParamDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>

#include "gui/SmartEdit.h"

namespace orvento::gui {

CGPSAdvParamDlg::CGPSAdvParamDlg(const core::StringTable& strings, core::Prompt& prompt,
                                 records::CGPSData& record, QWidget* parent)
    : CParamDialog(strings, prompt, parent) {
    setWindowTitle(tr("Advanced GPS Parameters"));
    adopt(std::make_unique<app::AdvancedGpsModel>(strings, record));
    auto* form = new QFormLayout;
    // Field ids run on from kSetup1, so setup string n has id kSetup1 + n and is labelled n + 1.
    for (int n = 0; n < static_cast<int>(records::CGPSData::kSetupStrings); ++n) {
        CSmartEdit* setup = edit(app::AdvancedGpsModel::kSetup1 + n);
        setup->setMinimumWidth(setup->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 50);
        form->addRow(tr("Setup %1:").arg(n + 1), setup);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttonBox());
    start();
}

}  // namespace orvento::gui

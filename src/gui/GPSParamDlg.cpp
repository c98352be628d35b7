/*
 * Builds the GPS parameter dialog on a GpsParamModel and opens the advanced dialog on demand. The
 * constructor hands the model to the base dialog with adopt() but keeps a raw pointer so it can
 * later ask for setupTarget(). The form binds each control to a model field id before start(). The
 * Advanced button reaches buttonClicked(), which keeps at most one CGPSAdvParamDlg open at a time,
 * shown with open() as a window-modal child.
 */
#include "gui/GPSParamDlg.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/GCLatitudeCtrl.h"
#include "gui/GCLongitudeCtrl.h"
#include "gui/GPSAdvParamDlg.h"
#include "gui/SmartEdit.h"

namespace orvento::gui {

using app::GpsParamModel;

CGPSParamDlg::CGPSParamDlg(const ParamDialogContext& context, bool advanced,
                           const GpsParamModel::MeasureSetting& measure, QWidget* parent)
    : CParamDialog(context.model.strings, context.prompt, parent) {
    setWindowTitle(tr("GPS Parameters"));
    auto model = std::make_unique<GpsParamModel>(context.model, advanced, measure);
    // The pointer must be taken before adopt() moves the unique_ptr away; after that the base
    // dialog owns the model.
    m_gps = model.get();
    adopt(std::move(model));

    auto* form = new QFormLayout;
    form->addRow(tr("Latitude:"), latitude(GpsParamModel::kLatitude));
    form->addRow(tr("Longitude:"), longitude(GpsParamModel::kLongitude));
    auto* altitude = new QHBoxLayout;
    altitude->addWidget(edit(GpsParamModel::kAltitude));
    altitude->addWidget(valueLabel(GpsParamModel::kAltitudeUnit));
    form->addRow(tr("Altitude:"), altitude);
    form->addRow(tr("Date:"), datePicker(GpsParamModel::kDate, QStringLiteral("yyyy-MM-dd"), true));
    form->addRow(tr("Time:"), datePicker(GpsParamModel::kTime, QStringLiteral("HH:mm:ss"), false));
    form->addRow(check(GpsParamModel::kStartSurvey, tr("Start Self Survey after next reset")));
    form->addRow(check(GpsParamModel::kUseAsSurveyed, tr("Use position as surveyed position")));
    auto* survey = new QHBoxLayout;
    survey->addWidget(edit(GpsParamModel::kSurveyTime));
    survey->addWidget(new QLabel(tr("hours"), this));
    form->addRow(tr("Self Survey Time:"), survey);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button(GpsParamModel::kAdvanced, tr("&Advanced...")));
    buttons->addStretch();
    buttons->addWidget(buttonBox());
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    start();
}

// m_advanced is a QPointer, so it is already null here if the advanced dialog closed and deleted
// itself.
CGPSParamDlg::~CGPSParamDlg() {
    // The Advanced dialog writes into this dialog's record: it goes first.
    delete m_advanced.data();
}

void CGPSParamDlg::buttonClicked(int id) {
    // Other button ids are ignored, and a click while the advanced dialog is still open does not
    // make a second one.
    if (id != GpsParamModel::kAdvanced || m_advanced) return;
    m_advanced = new CGPSAdvParamDlg(strings(), prompt(), m_gps->setupTarget(), this);
    // WA_DeleteOnClose frees the dialog when it closes, which clears m_advanced and lets the next
    // click open a fresh dialog.
    m_advanced->setAttribute(Qt::WA_DeleteOnClose);
    m_advanced->open();
}

}  // namespace orvento::gui

/*
 * Builds the User Information dialog on top of CParamDialog. An app::UserInfoModel, made from the
 * context, the given mode and today's local date, is kept as m_user and handed to the base with
 * adopt. The rows come from the base's edit and datePicker helpers, keyed by the model's field
 * ids, and start runs once all widgets exist.
 */
#include "gui/UserInfoDlg.h"

#include <QDate>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>

#include "gui/SmartEdit.h"

namespace orvento::gui {

using app::UserInfoModel;

CUserInfoDlg::CUserInfoDlg(const ParamDialogContext& context, Mode mode, QWidget* parent)
    : CParamDialog(context.model.strings, context.prompt, parent) {
    setWindowTitle(tr("User Information"));
    const QDate today = QDate::currentDate();
    auto model = std::make_unique<UserInfoModel>(
        context.model, mode, app::CalendarDate{today.year(), today.month(), today.day()});
    m_user = model.get();
    adopt(std::move(model));

    auto* form = new QFormLayout;
    form->addRow(tr("Name:"), edit(UserInfoModel::kName));
    form->addRow(tr("Date:"), datePicker(UserInfoModel::kDate, QStringLiteral("yyyy-MM-dd"), true));
    CSmartEdit* comments = edit(UserInfoModel::kComments);
    comments->setMinimumWidth(comments->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 50);
    form->addRow(tr("Comments:"), comments);
    form->addRow(tr("Actions:"), edit(UserInfoModel::kActions));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttonBox());
    start();
}

}  // namespace orvento::gui

/*
 * Shows the installation checks in a two-column report list. The constructor fills the label
 * column once from the model and sizes it. render, called through ModelFrame, rewrites only the
 * state column from the model's state cells and their colours. The model is created here and owned
 * by the ModelFrame base; m_model is a typed pointer to that same object.
 */
#include "gui/InstallStatus.h"

#include <QHeaderView>
#include <QTableWidget>

#include "monitor/MonitorStrings.h"
#include "settings/SettingsKeys.h"

namespace orvento::gui {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

CInstallStatus::CInstallStatus(core::MessageLoop& loop, const core::StringTable& strings,
                               settings::SettingsStore& store, int cascadeIndex, QWidget* parent)
    : ModelFrame(std::make_unique<monitor::InstallStatusModel>(
                     monitor::MonitorContext{loop, nullptr, {}}, strings),
                 qs(strings.text(core::strings::kInstallStatusCaption)),
                 std::string(settings::kInstallStatusWindow), store, cascadeIndex, QSize(320, 200),
                 parent),
      m_model(&static_cast<monitor::InstallStatusModel&>(baseModel())) {
    m_list = new QTableWidget(this);
    m_list->setObjectName("installStatusList");
    setUpReportList(*m_list,
                    {QString(), qs(monitor::text(strings, monitor::strings::kStatusHeading))},
                    monitor::InstallStatusModel::kRows);
    // Column 0 is as wide as the widest label plus 10 pixels; for labels of 140, 180 and 95 pixels
    // it becomes 190.
    int widest = 0;
    for (int row = 0; row < monitor::InstallStatusModel::kRows; ++row) {
        m_list->item(row, 0)->setText(qs(m_model->label(row)));
        m_list->item(row, 0)->setToolTip(qs(m_model->label(row)));
        widest = std::max(widest, m_list->fontMetrics().horizontalAdvance(qs(m_model->label(row))));
    }
    m_list->setColumnWidth(0, widest + 10);
    m_list->setColumnWidth(1, kStatusColumnWidth);
    m_list->horizontalHeader()->setStretchLastSection(true);
    setWidget(m_list);
    ready();
}

void CInstallStatus::render() {
    // Updates are held off while all kRows state cells are written, so the list repaints once
    // instead of once per row.
    m_list->setUpdatesEnabled(false);
    for (int row = 0; row < monitor::InstallStatusModel::kRows; ++row) {
        const monitor::Cell cell = m_model->stateCell(row);
        setCell(*m_list, row, 1, qs(cell.text), qtColour(cell.colour, m_list->palette()));
    }
    m_list->setUpdatesEnabled(true);
}

}  // namespace orvento::gui

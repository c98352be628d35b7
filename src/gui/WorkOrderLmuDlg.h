#pragma once

#include <QDialog>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "app/LmuChooser.h"
#include "core/StringTable.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace orvento::gui {

// "Select LMU for Commissioning": the LMUs of a work order by distinguished name, in the file's
// order, the first one selected. A filter box above the list keeps only the names that contain
// its text (ignoring case), for plans with thousands of LMUs. OK takes the selected LMU; Cancel
// (or closing) keeps the first.
class CLMUSelectionDlg : public QDialog {
    Q_OBJECT

public:
    CLMUSelectionDlg(const std::vector<std::string>& distNames, const core::StringTable& strings,
                     QWidget* parent = nullptr);

    // The LMU to use: the selection at OK, 0 otherwise.
    std::size_t chosenIndex() const { return m_chosen; }

    void accept() override;

private:
    void applyFilter(const QString& text);
    void updateOk();

    QLineEdit* m_filter = nullptr;  // objectName "lmuFilter"
    QListWidget* m_list = nullptr;  // objectName "lmuList"
    QPushButton* m_ok = nullptr;
    std::size_t m_chosen = 0;
};

// The main frame's LMU chooser: the dialog, modal over parent() (asked for each time). run is for
// tests; by default QDialog::exec().
class WorkOrderLmuChooser final : public app::LmuChooser {
public:
    using Runner = std::function<int(QDialog& dialog)>;
    WorkOrderLmuChooser(const core::StringTable& strings, std::function<QWidget*()> parent,
                        Runner run = {})
        : m_strings(strings), m_parent(std::move(parent)), m_run(std::move(run)) {}

    std::size_t chooseLmu(const std::vector<std::string>& distNames) override;

private:
    const core::StringTable& m_strings;
    std::function<QWidget*()> m_parent;
    Runner m_run;
};

}  // namespace orvento::gui

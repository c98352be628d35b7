#pragma once

#include <QDialog>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "link/HaldeInterfaces.h"

class QPushButton;
class QTreeWidget;

namespace orvento::gui {

using link::HaldeChooser;

// "Select LMU": the units the Halde service offers, one row each with name, address and
// description. OK is enabled only while a row is selected; a double-click on a row accepts.
class LmuSelectionDlg : public QDialog {
    Q_OBJECT

public:
    explicit LmuSelectionDlg(const std::vector<link::HaldeUnit>& units, QWidget* parent = nullptr);

    // The index of the selected unit, if a row is selected.
    std::optional<std::size_t> chosen() const;

    void accept() override;

private:
    void updateOk();

    QTreeWidget* m_list = nullptr;  // objectName "unitList"
    QPushButton* m_ok = nullptr;
};

// Runs a dialog to its end; the result is QDialog::Accepted or Rejected.
using DialogRunner = std::function<int(QDialog& dialog)>;

// A chooser for the remote browser that shows LmuSelectionDlg modally over parent() (asked for
// each time, as the window may change) and gives the index chosen. May be called from any thread:
// the dialog always runs on the GUI thread while the calling thread waits, so the GUI thread must
// not itself be waiting for the caller. run is for tests; by default QDialog::exec().
HaldeChooser lmuChooser(std::function<QWidget*()> parent, DialogRunner run = {});

}  // namespace orvento::gui

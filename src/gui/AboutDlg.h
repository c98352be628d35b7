#pragma once

#include <QDialog>

#include "core/StringTable.h"

namespace orvento::gui {

// "About Orvento": the splash picture with the version and the build date and time, and OK.
class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(const core::StringTable& strings, QWidget* parent = nullptr);
};

}  // namespace orvento::gui

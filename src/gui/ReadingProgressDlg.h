#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <cstdint>

#include "app/LmuChooser.h"
#include "core/StringTable.h"

class QProgressDialog;
class QWidget;

namespace orvento::gui {

// How far a work order has been read, in a window-modal progress dialog with Cancel. It appears
// only when the read lasts (small files never show it); events are processed between chunks so
// that the dialog paints and Cancel is seen.
class ReadingProgressDlg final : public app::ReadingProgress {
public:
    ReadingProgressDlg(const core::StringTable& strings, QWidget* parent);
    ~ReadingProgressDlg() override;
    ReadingProgressDlg(const ReadingProgressDlg&) = delete;
    ReadingProgressDlg& operator=(const ReadingProgressDlg&) = delete;

    bool advance(std::uint64_t done, std::uint64_t total) override;

private:
    QPointer<QProgressDialog> m_dialog;
};

}  // namespace orvento::gui

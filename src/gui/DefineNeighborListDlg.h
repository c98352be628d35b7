#pragma once

#include <QDialog>

#include "core/Prompt.h"
#include "core/StringTable.h"
#include "monitor/NeighbourList.h"

class QCheckBox;
class QLineEdit;

namespace orvento::gui {

// "Show Selected Neighbours": the neighbour channels the search is asked for, as text ("10-12,20",
// or "channel,BSIC" pairs with BSIC information ticked). OK takes the text only when it reads as a
// list; otherwise the list's rules are shown (text 61238), the whole text is selected and the
// dialog stays open.
class CDefineNeighborListDlg final : public QDialog {
    Q_OBJECT
public:
    CDefineNeighborListDlg(const monitor::NeighbourList& list, const core::StringTable& strings,
                           core::Prompt& prompt, QWidget* parent = nullptr);

    // The list OK accepted.
    const monitor::NeighbourList& list() const { return m_list; }

    // The edit (objectName "neighbourList", dialog id 1064; it takes only digits, '-' and ',')
    // and the check box (objectName "bsicIncluded", id 1095).
    QLineEdit* edit() const { return m_edit; }
    QCheckBox* bsicIncluded() const { return m_bsic; }

    void accept() override;

private:
    const core::StringTable& m_strings;
    core::Prompt& m_prompt;
    monitor::NeighbourList m_list;
    QLineEdit* m_edit = nullptr;
    QCheckBox* m_bsic = nullptr;
};

}  // namespace orvento::gui

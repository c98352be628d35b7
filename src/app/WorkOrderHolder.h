#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/LmuChooser.h"
#include "commissioning/WorkOrderData.h"
#include "commissioning/WorkOrderDoc.h"
#include "core/Prompt.h"
#include "core/StringTable.h"

namespace orvento::app {

// The main frame's work order: the reader with its reduced document and the planned values of the
// chosen LMU, and what the GSM status view is to take from them.
class WorkOrderHolder {
public:
    struct Services {
        core::Prompt& prompt;
        const core::StringTable& strings;
        LmuChooser* chooser = nullptr;    // none: the first LMU is taken
        ReadingProgressFactory progress;  // may be empty
    };

    // What the GSM status view takes when it is built: the band and the neighbour list of the
    // last work order that named them (the list marked as coming from the work order).
    struct GsmHandOver {
        std::optional<std::int32_t> band;
        std::optional<std::vector<std::uint16_t>> neighbourChannels;
    };

    explicit WorkOrderHolder(Services services) : m_services(services) {}

    // Opens a work order: parses it, lets the user choose the LMU, reads its values and hands the
    // band and neighbour list over. A file that cannot be parsed (or a cancelled read) leaves the
    // work order loaded before; one whose values cannot be read leaves none. Every failure is
    // shown to the user; an exception ends here as "out of memory" or "error reading".
    // The site number is not used: the LMU is chosen as above.
    bool open(const std::string& path, int siteNumber);

    // The window's parts: the LMU selection dialog and the reading progress.
    void setChooser(LmuChooser* chooser) { m_services.chooser = chooser; }
    void setProgress(ReadingProgressFactory progress) { m_services.progress = std::move(progress); }

    bool loaded() const { return m_doc != nullptr && m_data != nullptr; }
    const commissioning::CWorkOrderDoc* doc() const { return m_doc.get(); }
    commissioning::CWorkOrderDoc* doc() { return m_doc.get(); }
    const commissioning::CWorkOrderData* data() const { return m_data.get(); }
    // The file last opened successfully.
    const std::string& path() const { return m_path; }
    const GsmHandOver& gsmHandOver() const { return m_gsm; }

private:
    void show(const std::vector<std::string>& messages) const;
    bool openChecked(const std::string& path, bool& replaced);

    Services m_services;
    std::unique_ptr<commissioning::CWorkOrderDoc> m_doc;
    std::unique_ptr<commissioning::CWorkOrderData> m_data;
    std::string m_path;
    GsmHandOver m_gsm;
};

}  // namespace orvento::app

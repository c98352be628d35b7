/*
 * Holds the loaded work order: open() turns any exception from openChecked() into an error prompt.
 * openChecked() parses the new file into a separate document and swaps it in only after a
 * successful parse, then reads the chosen LMU's values. Once the swap has happened (replaced), a
 * later failure drops both document and data rather than keep a mix of old and new.
 */
#include "app/WorkOrderHolder.h"

#include <new>

#include "commissioning/ValueText.h"
#include "commissioning/WorkOrderMessages.h"

namespace orvento::app {

using commissioning::LoadFailure;

void WorkOrderHolder::show(const std::vector<std::string>& messages) const {
    for (const std::string& m : messages)
        m_services.prompt.inform(m, core::PromptIcon::Error);
}

bool WorkOrderHolder::open(const std::string& path, int /*siteNumber*/) {
    bool replaced = false;  // the new document has taken the old one's place
    try {
        return openChecked(path, replaced);
    } catch (const std::bad_alloc&) {
        show({m_services.strings.text(core::strings::kWorkOrderOutOfMemory)});
    } catch (const std::exception&) {
        show({m_services.strings.text(core::strings::kWorkOrderReadError)});
    }
    // Only after the swap does a failure lose the old work order; before it, m_doc still holds the
    // previous file untouched.
    if (replaced) {
        m_doc.reset();
        m_data.reset();
    }
    return false;
}

bool WorkOrderHolder::openChecked(const std::string& path, bool& replaced) {
    // The new file is parsed beside the loaded one, which stays when the new one cannot be used.
    auto doc = std::make_unique<commissioning::CWorkOrderDoc>();
    commissioning::CWorkOrderDoc::LoadOptions options;
    if (m_services.chooser != nullptr) {
        // The chooser sees names converted by fromCodePage; the optional index it returns is
        // handed back to Load unchanged.
        options.pick = [this](const std::vector<std::string>& names) -> std::optional<std::size_t> {
            std::vector<std::string> shown;
            for (const std::string& n : names)
                shown.push_back(commissioning::fromCodePage(n));
            return m_services.chooser->chooseLmu(shown);
        };
    }
    std::unique_ptr<ReadingProgress> progress =
        m_services.progress ? m_services.progress() : nullptr;
    if (progress)
        options.progress = [&progress](std::uint64_t done, std::uint64_t total) {
            return progress->advance(done, total);
        };
    const commissioning::LoadResult loaded = doc->Load(path, options);
    progress.reset();
    if (!loaded) {
        show(commissioning::loadFailureMessages(loaded, m_services.strings));
        return false;
    }

    m_doc = std::move(doc);
    replaced = true;
    if (!m_data) m_data = std::make_unique<commissioning::CWorkOrderData>();
    std::string missing;
    if (!commissioning::ReadAll(*m_doc, *m_data, &missing)) {
        m_doc.reset();
        m_data.reset();
        show(commissioning::readFailureMessages(missing, m_services.strings));
        return false;
    }
    // A band of -1 or an empty list means this order names no value; the previous hand-over then
    // stays, so each part reflects the last order that named it.
    if (m_data->band != -1) m_gsm.band = m_data->band;
    if (!m_data->neighbourChannels.empty()) m_gsm.neighbourChannels = m_data->neighbourChannels;
    m_path = path;
    return true;
}

}  // namespace orvento::app

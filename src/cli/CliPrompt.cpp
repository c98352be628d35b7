#include "cli/CliPrompt.h"

#include <ostream>
#include <string>

namespace orvento::cli {

namespace {

// One line: message-box texts break their lines for a dialog.
std::string oneLine(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

core::PromptAnswer CliPrompt::ask(std::string_view text, core::PromptButtons buttons,
                                  core::PromptIcon icon) {
    (void)icon;
    std::lock_guard lock(m_mutex);
    if (buttons == core::PromptButtons::Ok) {
        m_err << "orvento-cli: " << oneLine(text) << '\n';
        return core::PromptAnswer::Ok;
    }
    const bool okCancel = buttons == core::PromptButtons::OkCancel;
    if (m_assumeYes) return okCancel ? core::PromptAnswer::Ok : core::PromptAnswer::Yes;
    m_err << "orvento-cli: " << oneLine(text) << " Not without --yes.\n";
    m_declined = true;
    return okCancel ? core::PromptAnswer::Cancel : core::PromptAnswer::No;
}

}  // namespace orvento::cli

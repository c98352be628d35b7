#include "cli/CliPrompt.h"

#include <ostream>
#include <string>

#include "core/StringTable.h"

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
    // The question a dialog would ask, said as what the tool did not do and why.
    if (text == core::StringTable().text(core::strings::kMeasurementModeQuestion)) {
        m_err << "orvento-cli: the unit is measuring, and entering commissioning mode stops its "
                 "measurements: it was not entered (give --yes to enter it anyway)\n";
    } else {
        m_err << "orvento-cli: " << oneLine(text) << " The tool answered no (--yes answers yes).\n";
    }
    m_declined = true;
    return okCancel ? core::PromptAnswer::Cancel : core::PromptAnswer::No;
}

}  // namespace orvento::cli

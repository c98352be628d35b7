#pragma once

#include <atomic>
#include <iosfwd>
#include <mutex>

#include "core/Prompt.h"

namespace orvento::cli {

// Prompts on a terminal-less tool: messages go to stderr; a yes/no question is answered yes when
// --yes was given, otherwise no (and the tool remembers that the user declined).
class CliPrompt final : public core::Prompt {
public:
    CliPrompt(std::ostream& err, bool assumeYes) : m_err(err), m_assumeYes(assumeYes) {}

    core::PromptAnswer ask(std::string_view text, core::PromptButtons buttons,
                           core::PromptIcon icon) override;

    bool declined() const { return m_declined; }

private:
    std::ostream& m_err;
    std::mutex m_mutex;  // asked from driver workers too
    bool m_assumeYes = false;
    std::atomic<bool> m_declined{false};
};

}  // namespace orvento::cli

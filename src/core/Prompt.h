#pragma once

#include <string_view>

namespace orvento::core {

enum class PromptIcon { Information, Warning, Error, Question };
enum class PromptButtons { Ok, YesNo, OkCancel };
enum class PromptAnswer { Ok, Yes, No, Cancel };

// Questions and messages for the user from code below the user interface: message boxes in the
// desktop program, stderr (and --yes) in orvento-cli, a scripted fake in tests. ask() may be
// called from any thread, including driver workers; implementations marshal as they need to and
// block until the user answers. A Yes/No question defaults to No; an OK/Cancel one to OK.
class Prompt {
public:
    virtual ~Prompt() = default;
    virtual PromptAnswer ask(std::string_view text, PromptButtons buttons, PromptIcon icon) = 0;

    void inform(std::string_view text, PromptIcon icon = PromptIcon::Information) {
        ask(text, PromptButtons::Ok, icon);
    }
};

}  // namespace orvento::core

#pragma once
// A prompter that answers from a script, in order, and keeps every question
// asked. A prompt beyond the script fails the test (and answers Cancel); so
// do answers left over when the prompter goes.
#include "ui/components/ports/prompter.h"

#include <deque>
#include <functional>
#include <vector>

namespace vc::test {

struct AskedPrompt
{
    QString text;
    QString caption;
    PromptIcon icon;
    PromptButtons buttons;
};

class ScriptedPrompter : public Prompter
{
public:
    ~ScriptedPrompter() override;

    ScriptedPrompter& Answer(PromptAnswer answer);
    PromptAnswer Prompt(QWidget* parent, const QString& text, const QString& caption, PromptIcon icon,
                        PromptButtons buttons) override;
    const std::vector<AskedPrompt>& asked() const { return asked_; }

    // Runs as each prompt opens, before it is answered: what the rest of
    // the program does while the prompt's loop runs.
    std::function<void(const QString& text)> on_prompt;

private:
    std::deque<PromptAnswer> answers_;
    std::vector<AskedPrompt> asked_;
};

} // namespace vc::test

#pragma once
// A prompter that answers from a script, in order, and keeps every question
// asked. A prompt beyond the script fails the test (and answers Cancel); so
// do answers left over when the prompter goes.
#include "ui/components/ports/prompter.h"

#include <deque>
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

private:
    std::deque<PromptAnswer> answers_;
    std::vector<AskedPrompt> asked_;
};

} // namespace vc::test

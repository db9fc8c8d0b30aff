/*
 * Answers prompts from a queue in the order queued, failing the test when prompts outnumber
 * answers or answers are left over.
 */
#include "support/ui/scripted_prompter.h"

#include <gtest/gtest.h>

namespace vc::test {

ScriptedPrompter::~ScriptedPrompter()
{
    EXPECT_TRUE(answers_.empty()) << answers_.size() << " scripted answer(s) never asked for";
}

ScriptedPrompter& ScriptedPrompter::Answer(PromptAnswer answer)
{
    answers_.push_back(answer);
    return *this;
}

PromptAnswer ScriptedPrompter::Prompt(QWidget*, const QString& text, const QString& caption, PromptIcon icon,
                                      PromptButtons buttons)
{
    asked_.push_back({text, caption, icon, buttons});
    if (on_prompt)
        on_prompt(text);
    // Checked after the callback, so on_prompt can still queue the answer to this very prompt.
    if (answers_.empty()) {
        ADD_FAILURE() << "unexpected prompt \"" << caption.toStdString() << "\": " << text.toStdString();
        // ADD_FAILURE does not end the call, so the caller still gets an answer.
        return PromptAnswer::Cancel;
    }
    const PromptAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
}

} // namespace vc::test

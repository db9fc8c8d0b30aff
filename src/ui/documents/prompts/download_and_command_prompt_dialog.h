#pragma once
// A command on documents whose content is not downloaded yet: "Download &
// <verb>" (1) downloads and then runs the command, Download Only (1302)
// downloads alone, Cancel (2) abandons both.
//
// When the command can follow, the user's automatic download is on and the
// size is within its limit, the prompt answers 1 at once without showing.
// The size is shown in bytes up to 1024, else in whole kilobytes (cut, not
// rounded), both digit-grouped.
//
// The callers' participle and verb: "viewed"/"View", "edited"/"Edit",
// "worked with"/"Work", "compared"/"Compare", "exported"/"Export",
// "copied"/"Copy", "emailed"/"Email", "archived"/"Archive". An empty one is
// a broken invariant of the caller and fatal.
#include "ui/documents/prompts/document_prompt.h"
#include "ui/documents/prompts/prompt_text.h"

#include <cstdint>

class CCentralInterface;

class DownloadAndCommandPromptDialog : public DocumentPrompt
{
public:
    DownloadAndCommandPromptDialog(bool several, const QString& participle, const QString& verb,
                                   bool command_possible, CCentralInterface& central, std::uint64_t size,
                                   QWidget* parent, PromptNumberFormat format = nullptr);

    static QString SizeText(std::uint64_t size, PromptNumberFormat format = nullptr);

protected:
    void OnInitDialog() override;

private:
    bool command_possible_;
    CCentralInterface& central_;
    std::uint64_t size_;
};

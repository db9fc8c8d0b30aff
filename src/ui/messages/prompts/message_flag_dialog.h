#pragma once
// The messages' Flag command prompt, "Vellumcrest - Private Message Flag":
// the documents' flag prompt (FlagPrompt: colours, note, Set Flag 1200,
// Clear Flag 1241, Cancel, read-only mode) with its own caption and its
// mixed-selection notice naming messages.
#include "ui/documents/prompts/flag_prompt.h"

class MessageFlagDialog : public FlagPrompt
{
public:
    MessageFlagDialog(QWidget* parent, std::uint32_t flag, const QString& flag_note, bool mixed,
                      bool read_only);

protected:
    QString MixedSelectionText() const override;
};

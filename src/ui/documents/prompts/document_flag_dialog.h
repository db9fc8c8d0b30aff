#pragma once
// The documents' Flag command prompt (see FlagPrompt for its buttons,
// colours, read-only mode and the mixed-selection notice).
#include "ui/documents/prompts/flag_prompt.h"

class DocumentFlagDialog : public FlagPrompt
{
public:
    DocumentFlagDialog(QWidget* parent, std::uint32_t flag, const QString& flag_note, bool mixed,
                       bool read_only);

protected:
    QString MixedSelectionText() const override;
};

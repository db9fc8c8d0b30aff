#pragma once
// The flag prompt of the Flag commands, shared by documents and messages:
// Set Flag (1200) with a colour and a note, Clear Flag (1241) or Cancel (2).
//
// Flag values: 1 red, 2 blue, 3 white, 4 green, 5 yellow; 0 is no flag. The
// colour list starts at the current value's colour, red for 0 and any value
// it does not list. Clear Flag is disabled while there is no flag to clear
// (value 0 and not a mixed selection). Read-only, nothing can be changed and
// the focus rests on Cancel. A mixed selection (items with different flag
// data) is told once, when the prompt first shows and only when it may be
// changed, that the entry applies to all of them; the derived prompt names
// its items in that text.
#include "ui/documents/prompts/document_prompt.h"

#include <cstdint>

class QComboBox;
class QLineEdit;
class QShowEvent;

class FlagPrompt : public DocumentPrompt
{
public:
    // After Set Flag: the chosen colour's value and the note.
    std::uint32_t GetFlag() const { return flag_; }
    const QString& GetFlagText() const { return flag_note_; }

protected:
    FlagPrompt(QWidget* parent, const QString& caption, std::uint32_t flag, const QString& flag_note,
               bool mixed, bool read_only, HelpTopic help_topic);

    // The box that tells a mixed selection that the entry applies to all.
    virtual QString MixedSelectionText() const = 0;

    void OnInitDialog() override;
    void OnButton(int id) override;
    void showEvent(QShowEvent* event) override;

private:
    void TellMixedSelection();

    std::uint32_t flag_;
    QString flag_note_;
    bool mixed_;
    bool read_only_;
    bool shown_once_ = false;
    QComboBox* colours_;
    QLineEdit* note_;
};

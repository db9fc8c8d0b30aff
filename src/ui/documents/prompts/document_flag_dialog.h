#pragma once
// The Flag command: Set Flag (1200) with a colour and a note, Clear Flag
// (1241) or Cancel (2).
//
// Flag values: 1 red, 2 blue, 3 white, 4 green, 5 yellow; 0 is no flag. The
// colour list starts at the current value's colour, red for 0 and any value
// it does not list. Clear Flag is disabled while there is no flag to clear
// (value 0 and not a mixed selection). Read-only, nothing can be changed and
// the focus rests on Cancel. A mixed selection (documents with different flag
// data) is told once, when the prompt first shows, that the entry applies to
// all of them.
#include "ui/documents/prompts/document_prompt.h"

#include <cstdint>

class QComboBox;
class QLineEdit;
class QShowEvent;

class DocumentFlagDialog : public DocumentPrompt
{
public:
    DocumentFlagDialog(QWidget* parent, std::uint32_t flag, const QString& flag_note, bool mixed,
                       bool read_only);

    // After Set Flag: the chosen colour's value and the note.
    std::uint32_t GetFlag() const { return flag_; }
    const QString& GetFlagText() const { return flag_note_; }

protected:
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

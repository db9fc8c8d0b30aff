#pragma once
// The base of the document prompts: the small modal questions a document
// command asks before it queues anything. A prompt is constructed on the
// caller's stack with the facts it shows, run with DoModal, and answers one
// of the codes of prompt_results.h; a few also hand back what the user chose.
//
// Every prompt is a registered pop-up that brings the main window forward
// when it opens: killed before it opens it answers -2 without showing
// anything, killed while open it closes with -2. Escape and the close box
// answer Cancel (2) through OnCancel; Enter presses the default button and
// never ends a prompt by itself, so a prompt answers only what a button says.
//
// Texts are shown as plain text: document, file and user names come from
// other users and are never read as markup.
//
// DocumentPrompt is the fixed-size form, ResizableDocumentPrompt the one
// whose size the user changes (its controls follow through the layout, and
// CResize keeps the smallest size and the size grip).
#include "ui/components/dialogs/dialog.h"
#include "ui/components/hyperlink/help_pages.h"
#include "ui/components/popups/registered_popup.h"
#include "ui/components/resize/resize_dialog.h"

#include <QString>

class Prompter;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLayout;
class QPushButton;
class QVBoxLayout;

// The object name of the prompt's n-th text line: "promptText" followed by n
// (counted from 0).
QString PromptTextName(int index);

template <class DialogBase> class PromptOn : public DialogBase, public RegisteredDialog
{
public:
    // Message boxes go through the prompter, which outlives the prompt;
    // without one they are the program's message boxes. That includes the
    // box Help shows when the guide does not open.
    void SetPrompter(Prompter& prompter);
    // The button with that control id, or null.
    QPushButton* Button(int id) const;

protected:
    PromptOn(QWidget* parent, const QString& caption);

    // Appends a line of text to the column.
    QLabel* AddText(const QString& text);
    void AddToColumn(QWidget* widget, int stretch = 0);
    void AddToColumn(QLayout* layout, int stretch = 0);
    QCheckBox* AddCheckBox(const QString& text, int id = 0);
    // Appends a button to the row; a click calls OnButton with the id.
    QPushButton* AddButton(const QString& text, int id);
    // Cancel (through OnCancel) and Help, at the end of the row; Help opens
    // the topic's page.
    void AddCancelAndHelp(HelpTopic topic = HelpTopic::Documents);
    void EnableButton(int id, bool enable);

    // Ends the prompt with the id; prompts that check or store something first override it.
    virtual void OnButton(int id) { this->EndDialog(id); }

    Prompter& prompter() const;
    // A warning box captioned "Vellumcrest" with an OK button.
    void ShowWarning(const QString& text);

private:
    Prompter* prompter_ = nullptr;
    HelpTopic help_topic_ = HelpTopic::Documents;
    QVBoxLayout* column_;
    QHBoxLayout* buttons_;
    int text_count_ = 0;
};

extern template class PromptOn<Dialog>;
extern template class PromptOn<CResizeDialog>;

using DocumentPrompt = PromptOn<Dialog>;
using ResizableDocumentPrompt = PromptOn<CResizeDialog>;

#pragma once
// Compare Changes without a comparison program: the comparison programs
// found on the PATH, one picked, and Other... for any program file the user
// finds himself. Use (the picked row) or a program file chosen through
// Other... answers OK (1) with Program() set; Cancel (2) leaves it empty.
// A file chosen through Other... that cannot be run is refused with a
// warning, and the prompt stays open.
#include "ui/documents/prompts/document_prompt.h"

#include <QStringList>

#include <functional>

class QListWidget;

class CompareProgramDialog : public DocumentPrompt
{
public:
    // The file dialog of Other...: the chosen file's path, or empty when the
    // user chose none.
    using ProgramFileChooser = std::function<QString(QWidget* parent)>;

    // Without a chooser, Other... opens the program's open-file dialog.
    CompareProgramDialog(const QStringList& offered, QWidget* parent, ProgramFileChooser choose_file = {});

    const QString& Program() const { return program_; }
    QListWidget& List() const { return *list_; }

protected:
    void OnButton(int id) override;

private:
    void ChooseOther();

    QListWidget* list_;
    ProgramFileChooser choose_file_;
    QString program_;
};

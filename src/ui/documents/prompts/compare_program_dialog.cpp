/*
 * Lets the user settle on one comparison program, either a row of the offered list or a file
 * picked in a file dialog. Use and a double-click both run through OnButton, which reads the
 * current row; the file dialog belongs to ChooseOther, which tests the file first. Both paths fill
 * program_ before they end the prompt with OK, so the caller can read it then.
 */
#include "ui/documents/prompts/compare_program_dialog.h"

#include "ui/components/shell/file_chooser.h"
#include "ui/documents/prompts/prompt_results.h"

#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>

namespace {

// Other... opens a file dialog and ends the prompt only with a program.
constexpr int kIdOtherProgram = 1600;
constexpr int kPathRole = Qt::UserRole;

QString ChooseProgramFile(QWidget* parent)
{
    QString path;
    return GetOpenPathFilename(path, QStringLiteral("Choose the program for comparing files"),
                               QStringLiteral("*"), parent)
               ? path
               : QString();
}

} // namespace

// The chooser is tested before it is moved from; an empty std::function is replaced by
// ChooseProgramFile, so choose_file_ can be called without a check.
CompareProgramDialog::CompareProgramDialog(const QStringList& offered, QWidget* parent,
                                           ProgramFileChooser choose_file)
    : DocumentPrompt(parent, QStringLiteral("Vellumcrest - Compare Changes")), list_(new QListWidget(this)),
      choose_file_(choose_file ? std::move(choose_file) : ProgramFileChooser(&ChooseProgramFile))
{
    AddText(QStringLiteral("No program for comparing files has been chosen yet.\n"
                           "Choose the program that Compare Changes starts with the two files; "
                           "it is kept for the next comparisons."));
    AddText(offered.isEmpty() ? QStringLiteral("No known comparison program was found on this computer. "
                                               "Use Other... to choose one.")
                              : QStringLiteral("Comparison programs found on this computer:"));
    for (const QString& path : offered) {
        auto* row = new QListWidgetItem(
            QFileInfo(path).fileName() + QStringLiteral("  (") + path + QStringLiteral(")"), list_);
        // The row's text is for reading only; OnButton takes the bare path from this role.
        row->setData(kPathRole, path);
    }
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    if (list_->count() > 0)
        list_->setCurrentRow(0);
    AddToColumn(list_, 1);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { OnButton(kPromptOk); });

    QPushButton* use = AddButton(QStringLiteral("Use"), kPromptOk);
    use->setEnabled(list_->count() > 0);
    use->setDefault(list_->count() > 0);
    // Exactly one of the two is the default: Use when there is a row to use, otherwise this one,
    // so Enter does not land on a disabled button.
    AddButton(QStringLiteral("Other..."), kIdOtherProgram)->setDefault(list_->count() == 0);
    AddCancelAndHelp();
}

void CompareProgramDialog::OnButton(int id)
{
    if (id == kIdOtherProgram) {
        ChooseOther();
        return;
    }
    if (id == kPromptOk) {
        const QListWidgetItem* row = list_->currentItem();
        // Without a current row the prompt stays open, so OK is not answered with an empty
        // program.
        if (row == nullptr)
            return;
        program_ = row->data(kPathRole).toString();
    }
    DocumentPrompt::OnButton(id);
}

void CompareProgramDialog::ChooseOther()
{
    const QString path = choose_file_(this);
    if (path.isEmpty())
        return;
    const QFileInfo file(path);
    if (!file.isFile() || !file.isExecutable()) {
        ShowWarning(QStringLiteral("\"%1\" is not a program that can be run.").arg(path));
        return;
    }
    program_ = file.absoluteFilePath();
    // The base is called directly: this class's own OnButton would overwrite program_ with the
    // current row, or do nothing when the list is empty.
    DocumentPrompt::OnButton(kPromptOk);
}

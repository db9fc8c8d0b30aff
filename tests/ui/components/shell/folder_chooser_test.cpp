// The folder dialog: the chosen folder ends with one "/", the folder chosen
// last is where the next dialog starts, and a typed folder that does not
// exist is answered with a warning while the dialog stays open.
#include "support/temp_dir.h"
#include "support/ui/modal_script.h"
#include "support/ui/scripted_prompter.h"
#include "ui/components/shell/folder_chooser.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using vc::test::ModalScript;
using vc::test::ScriptedPrompter;
using vc::test::TempDir;

QString PathOf(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// Types the folder into the dialog's name field and confirms it.
ModalScript::Action ChooseTyped(const QString& folder)
{
    return [folder](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(field, nullptr);
        field->setText(folder);
        static_cast<QDialog*>(dialog)->accept();
    };
}

TEST(ChooseFolder, EndsWithOneSlashAndStartsNextTimeInTheFolderChosenLast)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "first");
    const QString first = PathOf(dir / "first");
    ScriptedPrompter prompter;
    {
        ModalScript script;
        script.Expect("Pick a folder")
            .Run([&](QWidget* modal) {
                EXPECT_EQ(qobject_cast<QFileDialog*>(modal)->directory().absolutePath(), PathOf(dir.path()));
            })
            .Run(ChooseTyped(first));
        EXPECT_EQ(ChooseFolder(PathOf(dir.path()), nullptr, "Pick a folder", prompter), first + "/");
    }
    {
        ModalScript script;
        script.Expect()
            .Run([&](QWidget* modal) {
                EXPECT_EQ(qobject_cast<QFileDialog*>(modal)->directory().absolutePath(), first);
            })
            .Press("Cancel");
        EXPECT_EQ(ChooseFolder({}, nullptr, "Again", prompter), QString());
    }
    {
        // Cancelling kept the last folder; the root keeps its one slash.
        ModalScript script;
        script.Expect()
            .Run([&](QWidget* modal) {
                EXPECT_EQ(qobject_cast<QFileDialog*>(modal)->directory().absolutePath(), first);
            })
            .Run(ChooseTyped("/"));
        EXPECT_EQ(ChooseFolder({}, nullptr, "Root", prompter), "/");
    }
    EXPECT_TRUE(prompter.asked().empty());
}

TEST(ChooseFolder, ATypedFolderThatDoesNotExistIsRefusedAndTheDialogStays)
{
    TempDir dir;
    const QString missing = PathOf(dir / "no-such-folder");
    ScriptedPrompter prompter;
    prompter.Answer(PromptAnswer::Ok);
    ModalScript script;
    script.Expect()
        .Run(ChooseTyped(missing))
        .Run([&](QWidget* modal) {
            EXPECT_TRUE(modal->isVisible());
            ASSERT_EQ(prompter.asked().size(), 1u);
            EXPECT_EQ(prompter.asked()[0].text, "The path entered is invalid.");
            EXPECT_EQ(prompter.asked()[0].caption, "Browse For Folder");
            EXPECT_EQ(prompter.asked()[0].icon, PromptIcon::Warning);
        })
        .Run(ChooseTyped(PathOf(dir.path())));
    EXPECT_EQ(ChooseFolder(PathOf(dir.path()), nullptr, "Pick", prompter), PathOf(dir.path()) + "/");
}

} // namespace

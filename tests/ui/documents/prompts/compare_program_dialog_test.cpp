// The prompt for a comparison program: the programs found are offered, Use
// hands back the picked one, Other... a program file the user finds (one that
// cannot be run is refused), and Cancel none.
#include "prompt_fixture.h"
#include "support/temp_dir.h"
#include "ui/documents/prompts/compare_program_dialog.h"
#include "ui/documents/prompts/prompt_results.h"

#include <QFile>
#include <QListWidget>
#include <QPushButton>

namespace vc::test {
namespace {

// Exercises the choice of a comparison program without opening a real file dialog. MakePrompt
// gives the prompt a callback that takes its answers from chosen_files and counts the requests,
// while messages go to the scripted prompter. Tests set up the answers and the expected button
// presses, run DoModal and then read Program, which stays empty after Cancel.
const QString kCaption = QStringLiteral("Vellumcrest - Compare Changes");
const QStringList kOffered{QStringLiteral("/usr/bin/meld"), QStringLiteral("/usr/bin/kdiff3")};

class CompareProgramDialogTest : public PromptTest
{
protected:
    // The callback captures this and reads chosen_files when Other... is pressed, so the list may
    // be filled before or after the prompt is made. Once it runs out, an empty path is returned,
    // which is how a cancelled file choice looks.
    std::unique_ptr<CompareProgramDialog> MakePrompt(const QStringList& offered)
    {
        auto prompt = std::make_unique<CompareProgramDialog>(offered, nullptr, [this](QWidget*) {
            ++files_asked;
            return chosen_files.isEmpty() ? QString() : chosen_files.takeFirst();
        });
        prompt->SetPrompter(prompter);
        return prompt;
    }
    // The two kinds of file have the same content and differ in the owner's execute permission
    // alone, so a refusal can't be blamed on anything else.
    QString MakeFile(const char* name, bool runnable)
    {
        const QString path = QString::fromStdString((folder / name).string());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        EXPECT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        (runnable ? QFileDevice::ExeOwner : QFileDevice::Permissions())));
        return path;
    }

    TempDir folder;
    QStringList chosen_files;
    int files_asked = 0;
};

TEST_F(CompareProgramDialogTest, UseHandsBackThePickedProgramAndCancelNone)
{
    auto prompt = MakePrompt(kOffered);
    modal.Expect(kCaption)
        .Run([&prompt](QWidget*) {
            QListWidget& list = prompt->List();
            ASSERT_EQ(list.count(), 2);
            EXPECT_TRUE(list.item(0)->text().contains("/usr/bin/meld"));
            EXPECT_TRUE(list.item(1)->text().contains("/usr/bin/kdiff3"));
            // The first program is picked from the start; moving to row 1 proves that Use hands
            // back the current row and not simply the first.
            EXPECT_EQ(list.currentRow(), 0);
            list.setCurrentRow(1);
        })
        .Press("Use");
    EXPECT_EQ(prompt->DoModal(), kPromptOk);
    EXPECT_EQ(prompt->Program(), "/usr/bin/kdiff3");

    // A fresh prompt, so that an empty Program can't be confused with the choice made in the
    // earlier one.
    prompt = MakePrompt(kOffered);
    modal.Expect(kCaption).Press("Cancel");
    EXPECT_EQ(prompt->DoModal(), kPromptCancel);
    EXPECT_TRUE(prompt->Program().isEmpty());
    EXPECT_EQ(files_asked, 0);
}

TEST_F(CompareProgramDialogTest, OtherTakesOnlyAProgramFileThatCanRun)
{
    const QString not_runnable = MakeFile("notes.txt", false);
    const QString runnable = MakeFile("my compare", true);
    // One answer per press of Other...: the first is a cancelled choice and leaves the prompt
    // open, the second is refused with a message and also leaves it open, the third is accepted
    // and closes it with OK.
    chosen_files = {QString(), not_runnable, runnable};
    prompter.Answer(PromptAnswer::Ok);
    // With nothing offered the list is empty and Use is disabled, so Other... is the way left to a
    // program.
    auto prompt = MakePrompt({});
    modal.Expect(kCaption)
        .Run([&prompt](QWidget*) {
            EXPECT_EQ(prompt->List().count(), 0);
            EXPECT_FALSE(prompt->Button(kPromptOk)->isEnabled());
        })
        .Press("Other...")
        .Press("Other...")
        .Run([](QWidget* window) { EXPECT_TRUE(window->isVisible()); })
        .Press("Other...");
    EXPECT_EQ(prompt->DoModal(), kPromptOk);
    EXPECT_EQ(prompt->Program(), runnable);
    EXPECT_EQ(files_asked, 3);
    // Three requests but one message: cancelling the file choice is silent, and the message must
    // name the file that was refused.
    ASSERT_EQ(prompter.asked().size(), 1u);
    EXPECT_TRUE(prompter.asked()[0].text.contains(not_runnable));
}

} // namespace
} // namespace vc::test

#pragma once
// What a person does with Archive in the real program, and what the
// archive's recipient does with it: the archive wizard answered as a person
// answers it (the file name in its save dialog, the secret phrase typed
// twice, the build waited for until "Finished.", then Close), and the
// build's vellumcrest-extractor run as a child process over the archive,
// given the phrase on its standard input (never on its command line).
// Plain code; it answers with results and leaves the checking to its caller.
#include "support/ui/modal_script.h"
#include "support/ui/program_person.h"
#include "support/ui/wait_until.h"
#include "ui/backup/archive/archive_page_file_list.h"
#include "ui/backup/archive/archive_page_password.h"
#include "ui/backup/archive/archive_page_wait.h"
#include "ui/backup/archive/archive_wizard.h"
#include "ui/backup/archive/archive_wizard_ids.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/secure_input/obfuscated_edit.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QWizard>

#include <functional>
#include <gtest/gtest.h>

namespace vc::test {

inline constexpr int kArchiveCommand = 32808;

// The visible button of the window with this text (without its '&' marks).
inline QAbstractButton* ButtonOf(QWidget& window, const QString& text)
{
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (button->isVisible() && button->text().remove(QLatin1Char('&')) == text)
            return button;
    return nullptr;
}

// The wizard walked once its save dialog has named the archive: Next, the
// phrase typed into both fields, Next, the build waited for, then Close.
// finished is handed the wizard on its last page before Close.
inline void WalkArchiveWizard(backup::CArchiveWizard& wizard, const QString& archive_path,
                              const QString& phrase, const std::function<void(QWidget&)>& finished)
{
    ASSERT_TRUE(WaitUntil([&] { return !wizard.FileListPage().ChosenPath().isEmpty(); }, kProgramWait));
    EXPECT_EQ(wizard.FileListPage().ChosenPath(), archive_path);
    wizard.button(QWizard::NextButton)->click();
    ASSERT_EQ(wizard.currentPage(), &wizard.PasswordPage());
    for (CObfuscatedEdit* field :
         {&wizard.PasswordPage().PhraseEdit(), &wizard.PasswordPage().ConfirmationEdit()})
        QTest::keyClicks(field, phrase);
    wizard.button(QWizard::NextButton)->click();
    ASSERT_EQ(wizard.currentPage(), &wizard.WaitPage());
    auto* status = qobject_cast<QLabel*>(FindControl(&wizard.WaitPage(), backup::kIdArchiveStatus));
    ASSERT_NE(status, nullptr);
    const QString done = QString::fromLatin1(backup::kArchiveFinishedText);
    const QString failed = QString::fromLatin1(backup::kArchiveFailedText);
    ASSERT_TRUE(WaitUntil([&] { return status->text() == done || status->text() == failed; }, kProgramWait));
    EXPECT_EQ(status->text(), done);
    if (finished)
        finished(wizard);
    QAbstractButton* close = ButtonOf(wizard, QString::fromLatin1(backup::kArchiveCloseButton));
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(close->isEnabled());
    close->click();
}

// Answers the archive wizard and the save dialog its first page opens by
// itself. Which of the two the script meets first depends on when the
// event loop runs the page's queued Browse, so each step answers whichever
// window it is handed.
inline void ScriptArchiveWizard(ModalScript& script, const QString& archive_path, const QString& phrase,
                                const std::function<void(QWidget&)>& finished = {})
{
    const auto answer = [archive_path, phrase, finished](QWidget* window) {
        // A window the walk cannot answer is ended, so that no modal loop
        // waits for a person who never comes.
        const auto end = [](QWidget* unanswered) {
            if (auto* dialog = qobject_cast<QDialog*>(unanswered); dialog != nullptr && dialog->isVisible())
                dialog->QDialog::done(QDialog::Rejected);
        };
        if (auto* chooser = qobject_cast<QFileDialog*>(window)) {
            EXPECT_EQ(window->windowTitle(), QString::fromLatin1(backup::kArchiveChooserTitle));
            auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QAbstractButton* save = ButtonOf(*chooser, QStringLiteral("Save"));
            if (name == nullptr || save == nullptr) {
                ADD_FAILURE() << "the save dialog has no name field or no Save";
                end(chooser);
                return;
            }
            name->setText(archive_path);
            save->click();
            return;
        }
        auto* wizard = qobject_cast<backup::CArchiveWizard*>(window);
        if (wizard == nullptr) {
            ADD_FAILURE() << "unexpected window \"" << window->windowTitle().toStdString() << "\"";
            end(window);
            return;
        }
        EXPECT_EQ(window->windowTitle(), QString::fromLatin1(backup::kArchiveCaption));
        WalkArchiveWizard(*wizard, archive_path, phrase, finished);
        if (wizard->isVisible()) {
            ADD_FAILURE() << "the archive wizard was left open";
            end(wizard);
        }
    };
    script.Expect().Run(answer);
    script.Expect().Run(answer);
}

// "&Archive..." from the Documents menu over the rows selected, with the
// wizard answered; true once the wizard came, was walked and closed.
inline bool ArchiveSelection(const ProgramPerson& person, const QString& archive_path, const QString& phrase,
                             const std::function<void(QWidget&)>& finished = {})
{
    ModalScript script;
    ScriptArchiveWizard(script, archive_path, phrase, finished);
    return person.RunWhenEnabled(kArchiveCommand) &&
           WaitUntil([&] { return script.finished(); }, kProgramWait);
}

struct ExtractorRun
{
    int exit_code = -1;
    QString out;
    QString err;
};

// The build's extractor, beside the office program.
inline QString ExtractorProgram()
{
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("../src/extractor/program/vellumcrest-extractor"));
}

// The extractor over the archive into the folder, the phrase on its
// standard input.
inline ExtractorRun RunExtractor(const QString& archive, const QString& folder, const QString& phrase)
{
    QProcess process;
    process.start(ExtractorProgram(), {QStringLiteral("--passphrase-fd"), QStringLiteral("0"),
                                       QStringLiteral("--to"), folder, archive});
    ExtractorRun run;
    if (!process.waitForStarted(kProgramWait)) {
        run.err = process.errorString();
        return run;
    }
    process.write(phrase.toUtf8() + '\n');
    process.closeWriteChannel();
    if (!process.waitForFinished(kProgramWait)) {
        process.kill();
        process.waitForFinished(kProgramWait);
        run.err = QStringLiteral("the extractor did not end");
        return run;
    }
    run.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace vc::test

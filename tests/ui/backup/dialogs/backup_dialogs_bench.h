#pragma once
// The backup dialogs' bench: a small folder tree in a temporary folder
//
//   top/                   the wizard tree's "Computer" root
//     home/                its home root
//       Docs/a.txt
//       notes.txt
//
// a new job with its metadata and the wizard's request over them, the
// pop-up registry, the modal script and the scripted prompter.
#include "support/ui/modal_script.h"
#include "support/ui/scripted_prompter.h"
#include "ui/backup/dialogs/backup_dialog_requests.h"
#include "ui/components/popups/popup_registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vc::test::backup_dialogs_bench {

struct BackupDialogsBench
{
    BackupDialogsBench()
    {
        EXPECT_TRUE(root.isValid());
        QDir(root.path()).mkpath(QStringLiteral("home/Docs"));
        for (const char* file : {"home/Docs/a.txt", "home/notes.txt"}) {
            QFile made(Path(QString::fromLatin1(file)));
            EXPECT_TRUE(made.open(QIODevice::WriteOnly));
        }
        request.job = &job;
        request.metadata = &metadata;
        request.prompter = &prompter;
        request.home_folder = Path(QStringLiteral("home"));
        request.computer_folder = root.path();
    }

    QString Path(const QString& relative) const { return root.path() + QLatin1Char('/') + relative; }

    QTemporaryDir root;
    PopupRegistry registry;
    ScopedPopupRegistry installed{registry};
    ModalScript modal;
    ScriptedPrompter prompter;
    VellumcrestBackupJob job;
    VellumcrestBackupJobMetadata metadata;
    BackupJobWizardRequest request;
};

} // namespace vc::test::backup_dialogs_bench

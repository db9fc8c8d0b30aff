#pragma once
// A person's real program against the office program, as the documents
// milestone runs it, now backing up a folder of the home: the documents
// fixture brings the office, the private home and the first login; this one
// adds the folder to back up, alice's second computer, and keeps the
// pictures as program-backup-<step>-<user>.png.
#include "end_to_end/program_documents/program_documents_fixture.h"
#include "support/ui/program_backup.h"
#include "support/ui/program_users.h"

#include <map>
#include <memory>

namespace vc::app::program_backup_test {

using program_documents_test::ProgramDocuments;
using test::kProgramWait;
using Person = test::ProgramPerson;

class ProgramBackup : public ProgramDocuments
{
protected:
    static void BackupPicture(const QWidget& window, const QString& step, const std::string& user)
    {
        const QString path =
            PictureFolder() +
            QStringLiteral("/program-backup-%1-%2.png").arg(step, QString::fromStdString(user));
        EXPECT_TRUE(const_cast<QWidget&>(window).grab().save(path)) << path.toStdString();
    }
    static void BackupPicture(const Person& person, const QString& step)
    {
        BackupPicture(person.window(), step, person.user);
    }

    // The folder of alice's home the job backs up.
    QString ReportsFolder() const { return Folder(root_ / "home") + QStringLiteral("/Reports"); }

    // Alice's second computer, while it lives.
    std::unique_ptr<test::FreshComputer> SecondComputer()
    {
        return std::make_unique<test::FreshComputer>(root_ / "second", office_.port(), "alice");
    }
};

} // namespace vc::app::program_backup_test

#pragma once
// The local folders on the shell harness: the data directory is a fresh
// temporary folder ("<tmp>/data/"), the user "alice" of office "office".
// Confirmations and close requests are recorded with their texts; the
// secure deleter is the harness's fake unless a test starts the real queue.
#include "support/file_holder.h"
#include "support/shell/shell_harness.h"
#include "ui/shell/local_folders/local_folders.h"
#include "ui/shell/secure_delete/secure_delete_manager.h"

#include <QDir>
#include <QFile>

#include <array>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vc::test {

struct RecordingConfirmations : FakeSecureDeleteDialogs
{
    int ConfirmPaths(const QString& title, const QString& text, const QString& second_text,
                     const QStringList& paths, bool flag) override
    {
        titles.push_back(title);
        texts.push_back(text);
        return FakeSecureDeleteDialogs::ConfirmPaths(title, text, second_text, paths, flag);
    }
    std::vector<QString> titles;
    std::vector<QString> texts;
};

struct DocumentsWithUploads : FakeDocumentsArea
{
    void ExcludeActiveUploadFiles(QStringList& paths) override
    {
        for (const QString& upload : active_uploads)
            paths.removeAll(upload);
    }
    bool CanOpenFileWithReason(const QString& path, const QString& reason) override
    {
        close_requests.push_back(path + " | " + reason);
        return can_open_after_asking;
    }
    QStringList active_uploads;
    std::vector<QString> close_requests;
    bool can_open_after_asking = false;
};

class LocalFoldersFixture
{
public:
    LocalFoldersFixture() { harness.frame.data_directory = data_directory(); }

    QString base() const { return harness.data_folder.path() + "/"; }
    QString data_directory() const { return base() + "data/"; }
    QString root() const { return data_directory() + "alice - office/"; }

    vc::shell::LocalFoldersPorts Ports(vc::shell::SecureDeleter& deleter)
    {
        return {session, documents, deleter, dialogs, harness.prompter, harness.waits};
    }

    // Starts the real secure-delete queue on the wipe folder and hands it to
    // a second set of folders.
    vc::shell::LocalFolders& WithRealQueue()
    {
        queue = std::make_unique<vc::shell::SecureDeleteManager>(harness.window.target());
        const std::array<std::uint8_t, vc::shell::SecureDeleter::kSeedBytes> seed{1};
        queue->Seed(seed.data());
        queue->Start(folders.GetSecureDeleteTempFolder(), 1, 1);
        real_folders = std::make_unique<vc::shell::LocalFolders>(Ports(*queue));
        return *real_folders;
    }

    static void WriteFile(const QString& path, const QByteArray& content = "clear text")
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    static bool Exists(const QString& path)
    {
        struct stat status
        {
        };
        return lstat(path.toStdString().c_str(), &status) == 0;
    }

    ShellHarness harness;
    vc::shell::MainFrameFolderSession session{harness.frame};
    DocumentsWithUploads documents;
    RecordingConfirmations dialogs;
    vc::shell::LocalFolders folders{Ports(harness.secure_deleter)};
    std::unique_ptr<vc::shell::SecureDeleteManager> queue;
    std::unique_ptr<vc::shell::LocalFolders> real_folders;
};

} // namespace vc::test

// Whether the user's local files may be deleted before a disconnect
// (AreLocalFilesDeletable) over 1,000 files in the working folder, beside
// opening and closing each of those files plainly. The check opens every file
// exclusively and looks once per batch at the files the user's other
// processes hold open (a walk of /proc), so it stays within a small factor of
// the plain opens however many processes run. Figures in milliseconds, the
// best of five; VC_BENCH_FILES sets another number of files.
#include "bench_support.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/shell/local_folders/local_folders.h"
#include "ui/shell/ports/null_areas.h"
#include "ui/shell/secure_delete/open_file_probe.h"
#include "ui/shell/secure_delete/secure_delete_dialogs_qt.h"
#include "ui/shell/secure_delete/secure_delete_manager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

const int kFiles =
    qEnvironmentVariableIsSet("VC_BENCH_FILES") ? qEnvironmentVariableIntValue("VC_BENCH_FILES") : 1000;
constexpr int kRepetitions = 5;

class BenchSession final : public vc::shell::FolderSession
{
public:
    explicit BenchSession(QString data_directory) : data_directory_(std::move(data_directory)) {}
    QString DataDirectory() const override { return data_directory_; }
    QString UserName() const override { return QStringLiteral("alice"); }
    QString OfficeName() const override { return QStringLiteral("office"); }
    bool UserNames(QStringList&) override { return false; }

private:
    QString data_directory_;
};

class NoWait final : public WaitIndicator
{
public:
    void BeginWait() override {}
    void EndWait() override {}
};

double BestMilliseconds(const std::function<void()>& run)
{
    double best = 1e300;
    for (int i = 0; i < kRepetitions; ++i) {
        const Clock::time_point start = Clock::now();
        run();
        best = std::min(best, vc::bench::seconds(Clock::now() - start) * 1000.0);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    vc::bench::require(folder.isValid(), "no temporary folder");
    BenchSession session(folder.path() + "/data/");
    vc::shell::NullDocumentsArea documents;
    vc::shell::SecureDeleteManager deleter(nullptr);
    vc::shell::QtSecureDeleteDialogs dialogs(nullptr);
    MessageBoxPrompter prompter;
    NoWait waits;
    vc::shell::LocalFolders folders({session, documents, deleter, dialogs, prompter, waits});

    const QString work = folders.GetWorkingFolder(true);
    vc::bench::require(!work.isEmpty(), "no working folder");
    std::vector<std::string> paths;
    for (int i = 0; i < kFiles; ++i) {
        const QString sub = work + QStringLiteral("folder%1/").arg(i % 20);
        QDir().mkpath(sub);
        const QString path = sub + QStringLiteral("document%1.doc").arg(i);
        QFile file(path);
        vc::bench::require(file.open(QIODevice::WriteOnly), "cannot write a work file");
        file.write("work file");
        paths.push_back(path.toStdString());
    }

    const double plain = BestMilliseconds([&] {
        for (const std::string& path : paths) {
            const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            vc::bench::require(fd >= 0, "plain open failed");
            close(fd);
        }
    });
    bool deletable = false;
    const double check = BestMilliseconds([&] { deletable = folders.AreLocalFilesDeletable(); });
    vc::bench::require(deletable, "the work files should be deletable");
    const double walk = BestMilliseconds([] { vc::shell::OpenFilesSnapshot::Take(); });
    const std::size_t held = vc::shell::OpenFilesSnapshot::Take().size();

    std::printf("files %d, files held open by other processes %zu\n", kFiles, held);
    std::printf("plain open+close      %8.2f ms\n", plain);
    std::printf("AreLocalFilesDeletable %7.2f ms  (%.1fx the plain opens; goal within 10x)\n", check,
                check / plain);
    std::printf("  of which /proc walk %8.2f ms\n", walk);
    return 0;
}

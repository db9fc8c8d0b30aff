// Backup runs of 1,000, 10,000 and 100,000 small files through the backup
// controller on the fake engine, with a stand-in for the documents
// controller that answers every file as uploaded the way the real one does
// (the file's line in the report, the state stored, the row refreshed, the
// next file). The state is stored as the engine's persistent state would
// be, by serializing it; the figure is the time spent storing over the
// whole run, beside one serialization of the final state. The run is linear
// when 100,000 files cost at most 150 times what 1,000 cost.
//
// Each file takes kMillisecondsPerFile on the controller's clock (a small
// file's round trip to the office). Unoptimised builds (the check that the
// benchmarks build) run small sizes; --files N runs one size.
#include "bench_support.h"
#include "ui/backup/controller/backup_interface_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using vc::bench::require;
using vc::bench::seconds;
using vc::test::backup_interface_fixture::BackupInterfaceFixture;

constexpr std::int64_t kJob = 11;
constexpr std::uint32_t kMillisecondsPerFile = 20;
// Linear: 100,000 files within 150 times 1,000.
constexpr double kLinearFactor = 1.5;

struct RunFigures
{
    int files = 0;
    int stores = 0;
    double store_seconds = 0;
    double final_serialize_seconds = 0;
    double run_seconds = 0;
    std::size_t final_bytes = 0;
};

// A folder of small files with short names.
void MakeFiles(const QString& folder, int count)
{
    for (int i = 0; i < count; ++i) {
        QFile file(folder + QString::asprintf("/f%06d", i));
        require(file.open(QIODevice::WriteOnly) && file.write("x", 1) == 1, "file creation");
    }
}

RunFigures Run(int count)
{
    QTemporaryDir folder;
    require(folder.isValid(), "temporary folder");
    MakeFiles(folder.path(), count);

    BackupInterfaceFixture f;
    f.jobs = {{kJob, {"Bench", VellumcrestBackupJob::kRunNow}}};
    f.jobs[kJob].folders = {folder.path().toStdString()};
    f.harness.frame.login_checks_done = true;
    RunFigures figures;
    figures.files = count;
    f.harness.engine.script.store_local_state = [&figures](vellumcrest_serialized_object& state,
                                                           ConstructorInputStream*, bool&) {
        const auto start = std::chrono::steady_clock::now();
        ClearBuffer bytes;
        serialize_object_to_array(&state, bytes);
        figures.store_seconds += seconds(std::chrono::steady_clock::now() - start);
        ++figures.stores;
        return true;
    };
    require(f.StartShown(), "session start");

    const auto run_start = std::chrono::steady_clock::now();
    f.controller.StartJob(kJob);
    require(f.controller.GetStateObject().HasBackupJob(kJob) && f.documents.walks.size() == 1, "run start");
    VellumcrestFileIterator& walk = *f.documents.walks.begin()->second;
    require(walk.GetPathCount() == count, "the walk lists every file");
    // The documents controller's answer to each finished upload.
    for (walk.AdvanceIndex(); walk.GetIndex() < walk.GetPathCount(); walk.AdvanceIndex()) {
        f.harness.clock.Advance(kMillisecondsPerFile);
        f.controller.ReportFileSuccess(kJob, walk.GetCurrentFileUntranslatedPath());
        f.controller.StoreRunProgress();
        f.controller.RefreshJob(kJob);
        f.central->Pump().Queue().RemoveAll();
    }
    f.controller.UploadRunReport(kJob, -1);
    figures.run_seconds = seconds(std::chrono::steady_clock::now() - run_start);
    require(f.controller.GetStateObject().GetBackupReport(kJob)->GetFileReportCount() == count,
            "every file has its line");

    const auto start = std::chrono::steady_clock::now();
    ClearBuffer bytes;
    serialize_object_to_array(&f.controller.GetStateObject(), bytes);
    figures.final_serialize_seconds = seconds(std::chrono::steady_clock::now() - start);
    figures.final_bytes = bytes.GetSize();
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());

#ifdef __OPTIMIZE__
    std::vector<int> sizes{1000, 10000, 100000};
#else
    std::vector<int> sizes{100, 1000};
#endif
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--files") == 0)
            sizes = {std::atoi(argv[i + 1])};

    std::printf("backup runs: %u ms per file on the controller's clock\n", kMillisecondsPerFile);
    std::printf(
        "   files   stores   storing s   final state KiB   one serialize s   storing/serialize   run s\n");
    std::vector<RunFigures> runs;
    for (const int count : sizes) {
        require(count > 0, "a size of at least one file");
        const RunFigures r = Run(count);
        std::printf("%8d %8d %11.4f %17.1f %17.6f %19.1f %7.2f\n", r.files, r.stores, r.store_seconds,
                    static_cast<double>(r.final_bytes) / 1024.0, r.final_serialize_seconds,
                    r.store_seconds / r.final_serialize_seconds, r.run_seconds);
        runs.push_back(r);
    }
    if (runs.size() >= 2) {
        const double ratio = runs.back().store_seconds / runs.front().store_seconds;
        const double files = static_cast<double>(runs.back().files) / runs.front().files;
        std::printf("storing for %d files costs %.1f times what %d files cost; linear: at most %.0f times\n",
                    runs.back().files, ratio, runs.front().files, files * kLinearFactor);
    }
    return 0;
}

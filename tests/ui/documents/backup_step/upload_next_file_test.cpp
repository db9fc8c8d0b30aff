// The backup upload step over a scripted backup area: which files become
// new documents or new versions, the run report's line for every file that
// cannot be stored, and the end of every run with its report.
#include "../commands/commands_fixture.h"
#include "engine/objects/snapshots/vellumcrest_object_version_info.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "support/ui/refused_backup_sources.h"
#include "ui/backup/iterator/vellumcrest_file_iterator.h"
#include "ui/backup/jobs/backup_job_run_report.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace vc::test::upload_next_file_test {
namespace {

using Report = VellumcrestBackupJobRunReport;

constexpr std::int64_t kBackupJob = 77;

// Changes a stored document's folders and name from those of the file whose
// unique id it holds.
using HeaderChange = std::function<void(std::vector<std::string>& folders, std::string& name)>;

// A stored document as the backup step judges it. Its header holds the
// store path of the file of its name, changed by the change given.
struct StoredDocument
{
    std::int64_t id;
    bool locked_here = true;
    bool unsynchronized = false;
    std::uint32_t permissions = 4095;
    bool vanished = false;
    HeaderChange header_change = nullptr;
    bool header_unreadable = false;
};

// A stored document's unfinished newest version (version 4).
struct UnfinishedVersion
{
    // The size it was made for.
    std::uint64_t size = 0;
    bool uploading = false;
    // No complete version 3 comes before it.
    bool only_version = false;
};

class BackupStepFixture : public commands_fixture::CommandsFixture
{
public:
    BackupStepFixture()
    {
        harness.engine.script.matching_object = [this](const std::vector<std::string>& parts,
                                                       std::int64_t& id) {
            if (parts.empty() || failing_lookups.count(parts.front()) != 0)
                return false;
            const auto found = stored.find(parts.front());
            id = found == stored.end() ? 0 : found->second.id;
            return true;
        };
        harness.engine.script.object_info = [this](std::int64_t id, std::uint32_t flags,
                                                   vellumcrest_object_info& info) {
            for (const auto& entry : stored) {
                const StoredDocument& document = entry.second;
                if (document.id != id)
                    continue;
                if (document.vanished)
                    return false;
                info.is_locked = info.is_locked_locally = document.locked_here;
                info.is_locked_remotely = !document.locked_here;
                info.is_unsynchronized = document.unsynchronized;
                info.current_user_permissions = document.permissions;
                info.timestamp = 500 + static_cast<std::uint64_t>(id);
                info.current_version_id = 3;
                if (const auto found = unfinished.find(id); found != unfinished.end())
                    FillUnfinished(found->second, flags, info);
                const auto path = store_paths.find(entry.first);
                if (document.header_unreadable || path == store_paths.end())
                    return true;
                std::vector<std::string> folders = path->second.first;
                std::string name = path->second.second;
                if (document.header_change)
                    document.header_change(folders, name);
                auto header = std::make_unique<VellumcrestDocument>();
                header->SetDocumentName(name);
                header->SetPathFolders(folders);
                info.header_object = std::move(header);
                return true;
            }
            return false;
        };
        harness.engine.script.local_users_info = [] {
            auto users = std::make_unique<vellumcrest_user_info>();
            return users;
        };
    }
    ~BackupStepFixture()
    {
        harness.engine.script.object_info = nullptr;
        harness.engine.script.matching_object = nullptr;
    }
    BackupStepFixture(const BackupStepFixture&) = delete;
    BackupStepFixture& operator=(const BackupStepFixture&) = delete;

    // Files of the given names with a little content each, in a folder of the temporary data folder.
    std::vector<std::string> MakeFiles(const std::vector<std::string>& names)
    {
        const QString folder = harness.data_folder.path() + "/disk";
        QDir().mkpath(folder);
        std::vector<std::string> paths;
        for (const std::string& name : names) {
            const QString path = folder + "/" + QString::fromStdString(name);
            doc_session_fixture::WriteBytes(path, QByteArray::fromStdString("content of " + name));
            paths.push_back(path.toStdString());
        }
        return paths;
    }
    // Starts a run of the job over the files.
    std::int64_t StartRun(const std::vector<std::string>& paths)
    {
        auto iterator = std::make_unique<VellumcrestFileIterator>(std::vector<std::string>{}, kBackupJob,
                                                                  "Nightly", paths, "alice's backups");
        // Each file's store path, under its name.
        VellumcrestFileIterator walk = *iterator;
        for (walk.AdvanceIndex(); walk.GetIndex() < walk.GetPathCount(); walk.AdvanceIndex()) {
            std::vector<std::string> folders;
            std::string name;
            walk.GetCurrentFileVellumcrestPath(folders, name);
            store_paths[name] = {folders, name};
        }
        const std::int64_t id = doc.GetStateObject().AddFileIterator(std::move(iterator));
        backup.running_walks[kBackupJob] = id;
        return id;
    }
    std::vector<std::uint32_t> ReportedCodes() const
    {
        std::vector<std::uint32_t> codes;
        for (const auto& line : backup.report_lines)
            codes.push_back(line.code);
        return codes;
    }

    static void FillUnfinished(const UnfinishedVersion& version, std::uint32_t flags,
                               vellumcrest_object_info& info)
    {
        info.current_version_id = 4;
        info.has_incomplete_version = true;
        info.is_uploading = version.uploading;
        if ((flags & vellumcrest_object_info::kVersions) == 0)
            return;
        if (!version.only_version) {
            auto older = new vellumcrest_object_version_info();
            older->version_id = 3;
            older->complete = true;
            info.versions.Add(older);
        }
        auto newest = new vellumcrest_object_version_info();
        newest->version_id = 4;
        auto metadata = std::make_unique<VellumcrestDocumentVersionMetadata>();
        metadata->Size = version.size;
        newest->metadata_object = std::move(metadata);
        info.versions.Add(newest);
    }

    std::map<std::string, StoredDocument> stored;
    std::map<std::int64_t, UnfinishedVersion> unfinished;
    std::set<std::string> failing_lookups;
    std::map<std::string, std::pair<std::vector<std::string>, std::string>> store_paths;
};

int OpenDescriptorsOfUploadStep()
{
    return static_cast<int>(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

TEST(BackupStep, EveryFileFailingStillEndsTheRunWithOneReportLinePerFile)
{
    BackupStepFixture f;
    ASSERT_TRUE(f.Begin());
    const std::vector<std::string> paths = f.MakeFiles(
        {"gone.txt", "theirs.txt", "stale.txt", "vanished.txt", "lookup.txt", "readonly.txt", "locked.txt"});
    f.stored["theirs.txt"] = {1, false, false, 4095, false};
    f.stored["stale.txt"] = {2, true, true, 4095, false};
    f.stored["vanished.txt"] = {3, true, false, 4095, true};
    f.stored["readonly.txt"] = {4, true, false, 0x1, false};
    f.failing_lookups.insert("lookup.txt");
    const std::int64_t walk = f.StartRun(paths);
    // Deleted, and refusing its reader, after the run started.
    ASSERT_EQ(::unlink(paths[0].c_str()), 0);
    const RefusedBackupSources refused({"locked.txt"});
    const int descriptors = OpenDescriptorsOfUploadStep();

    f.doc.UploadNextFile(kBackupJob);
    EXPECT_EQ(f.ReportedCodes(),
              (std::vector<std::uint32_t>{Report::kStatusFileNotFound, Report::kStatusDocumentNotLocked,
                                          Report::kStatusContentNotDownloaded,
                                          Report::kStatusDocumentAccessFailed, Report::kStatusUnknownError,
                                          Report::kStatusNoVersionPermission, Report::kStatusFileLocked}));
    for (std::size_t i = 0; i < paths.size() && i < f.backup.report_lines.size(); ++i) {
        EXPECT_EQ(f.backup.report_lines[i].path, paths[i]);
        EXPECT_EQ(f.backup.report_lines[i].job, kBackupJob);
    }
    EXPECT_EQ(Report::FormatStatus(f.backup.report_lines.front().code, false), "Error: File not found");
    EXPECT_EQ(f.backup.uploaded_reports, std::vector<std::int64_t>{kBackupJob});
    EXPECT_TRUE(f.Queue().IsEmpty());
    const std::vector<std::string> calls = f.order.calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "backup.StoreState"), 1);
    EXPECT_EQ(OpenDescriptorsOfUploadStep(), descriptors);
    // The walk stays for the backup controller to end with the run.
    VellumcrestFileIterator* iterator = nullptr;
    DocumentCreateSettings* settings = nullptr;
    f.doc.GetStateObject().GetFileIteratorInfo(walk, iterator, settings);
    EXPECT_EQ(iterator->GetIndex(), iterator->GetPathCount());
}

TEST(BackupStep, AFailingUsersListReportsTheNewFileAndLeavesNoDescriptorOpen)
{
    BackupStepFixture f;
    ASSERT_TRUE(f.Begin());
    f.harness.engine.script.failing_calls.insert("get_local_users_info");
    f.StartRun(f.MakeFiles({"new.txt"}));
    const int descriptors = OpenDescriptorsOfUploadStep();
    f.doc.UploadNextFile(kBackupJob);
    EXPECT_EQ(f.ReportedCodes(), std::vector<std::uint32_t>{Report::kStatusUnknownError});
    EXPECT_EQ(f.backup.uploaded_reports, std::vector<std::int64_t>{kBackupJob});
    EXPECT_TRUE(f.Queue().IsEmpty());
    EXPECT_EQ(OpenDescriptorsOfUploadStep(), descriptors);
}

TEST(BackupStep, ANewFileBecomesALockedDocumentAndAHeldOneGetsAVersion)
{
    BackupStepFixture f;
    ASSERT_TRUE(f.Begin());
    const std::vector<std::string> paths = f.MakeFiles({"new.txt", "held.txt"});
    f.stored["held.txt"] = {9, true, false, 4095, false};
    f.StartRun(paths);
    const int descriptors = OpenDescriptorsOfUploadStep();

    f.doc.UploadNextFile(kBackupJob);
    ASSERT_EQ(f.Queue().Count(), 1u);
    {
        const Action& create = f.Queue().At(0);
        EXPECT_EQ(create.type, 9);
        EXPECT_EQ(create.object_kind, 1);
        EXPECT_NE(create.owner_id, 0u);
        EXPECT_EQ(create.GetBackupJobID(), kBackupJob);
        EXPECT_EQ(create.file_paths, QStringList{QString::fromStdString(paths[0])});
        EXPECT_EQ(create.open_handles.size(), 1u);
        EXPECT_EQ(create.version_numbers, std::vector<std::int32_t>{1});
        EXPECT_TRUE(create.version_flag);
        EXPECT_FALSE(create.upload_flag);
        // A run goes on behind the person's area: its documents do not
        // switch the window to the documents.
        EXPECT_FALSE(create.document_flag);
        ASSERT_EQ(create.create_parameters.size(), 1u);
        const CreateObjectEntry& entry = create.create_parameters.front();
        EXPECT_TRUE(entry.fields.lock_after_creation);
        EXPECT_FALSE(entry.fields.skip_unique_id_check);
        EXPECT_EQ(entry.fields.object_kind, 1u);
        const auto* header = dynamic_cast<const VellumcrestDocument*>(entry.header.get());
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->GetDocumentName(), "new.txt");
        EXPECT_EQ(header->GetPathFolders().front(), "alice's backups");
        const auto* version =
            dynamic_cast<const VellumcrestDocumentVersionMetadata*>(entry.first_version_metadata.get());
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(version->Size, std::string("content of new.txt").size());
    }
    EXPECT_EQ(f.PumpMessages(), 1u);
    EXPECT_TRUE(f.backup.uploaded_reports.empty());
    // The request holds the file open until it is sent or dropped.
    EXPECT_EQ(OpenDescriptorsOfUploadStep(), descriptors + 1);
    f.central->Pump().Queue().RemoveHead();
    EXPECT_EQ(OpenDescriptorsOfUploadStep(), descriptors);

    // The upload's handler calls the step again.
    f.doc.UploadNextFile(kBackupJob);
    ASSERT_EQ(f.Queue().Count(), 2u);
    const Action& version = f.Queue().At(0);
    EXPECT_EQ(version.type, 16);
    EXPECT_EQ(version.object_ids, std::vector<std::int64_t>{9});
    EXPECT_EQ(version.timestamps, std::vector<std::uint64_t>{509});
    EXPECT_EQ(version.version_base, 3u);
    EXPECT_EQ(version.GetBackupJobID(), kBackupJob);
    EXPECT_FALSE(version.document_flag);
    const Action& upload = f.Queue().At(1);
    EXPECT_EQ(upload.type, 19);
    EXPECT_EQ(upload.owner_id, version.owner_id);
    EXPECT_TRUE(upload.version_flag);
    EXPECT_TRUE(upload.version_pending);
    EXPECT_NE(upload.source_stream, nullptr);
    EXPECT_EQ(upload.source_path, QString::fromStdString(paths[1]));
    EXPECT_EQ(upload.GetBackupJobID(), kBackupJob);
    EXPECT_TRUE(f.backup.report_lines.empty());

    f.central->Pump().Queue().RemoveAll();
    f.doc.UploadNextFile(kBackupJob);
    EXPECT_EQ(f.backup.uploaded_reports, std::vector<std::int64_t>{kBackupJob});
    // A late call after the end changes nothing.
    f.doc.UploadNextFile(kBackupJob);
    EXPECT_EQ(f.backup.uploaded_reports, std::vector<std::int64_t>{kBackupJob});
    EXPECT_TRUE(f.Queue().IsEmpty());
}

// The unique id folds case and joins its parts without a separator, so the
// document it finds may hold another file: the file is reported and that
// document gets no version. The folders the job names may differ in case.
TEST(BackupStep, ADocumentFoundByTheIdThatHoldsAnotherFileGetsNoVersion)
{
    const auto last_folder = [](std::vector<std::string>& folders) -> std::string& { return folders.back(); };
    const struct
    {
        const char* what;
        HeaderChange change;
        bool unreadable;
        // -1: a version is queued.
        std::int32_t code;
    } cases[] = {
        {"the file's own", nullptr, false, -1},
        {"a name of another case", [](auto&, std::string& name) { name = "Held.txt"; }, false,
         Report::kStatusDuplicateId},
        {"a folder of another case",
         [&](std::vector<std::string>& folders, auto&) { last_folder(folders) = "Disk"; }, false,
         Report::kStatusDuplicateId},
        {"its folders split elsewhere",
         [&](std::vector<std::string>& folders, auto&) {
             std::string& disk = last_folder(folders);
             folders[folders.size() - 2] += disk.front();
             disk.erase(0, 1);
         },
         false, Report::kStatusDuplicateId},
        {"a folder split in two",
         [&](std::vector<std::string>& folders, auto&) {
             last_folder(folders) = "di";
             folders.push_back("sk");
         },
         false, Report::kStatusDuplicateId},
        {"the job's folder of another case",
         [](std::vector<std::string>& folders, auto&) { folders[1] = "backup job - NIGHTLY [77]"; }, false,
         -1},
        {"the backups folder of another case",
         [](std::vector<std::string>& folders, auto&) { folders[0] = "Alice's Backups"; }, false, -1},
        {"no readable header", nullptr, true, Report::kStatusDocumentAccessFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BackupStepFixture f;
        ASSERT_TRUE(f.Begin());
        f.stored["held.txt"] = {9, true, false, 4095, false, c.change, c.unreadable};
        f.StartRun(f.MakeFiles({"held.txt"}));
        f.doc.UploadNextFile(kBackupJob);
        if (c.code < 0) {
            EXPECT_TRUE(f.backup.report_lines.empty());
            ASSERT_EQ(f.Queue().Count(), 2u);
            EXPECT_EQ(f.Queue().At(0).type, 16);
            EXPECT_EQ(f.Queue().At(0).object_ids, std::vector<std::int64_t>{9});
            continue;
        }
        EXPECT_EQ(f.ReportedCodes(), std::vector<std::uint32_t>{static_cast<std::uint32_t>(c.code)});
        EXPECT_TRUE(f.Queue().IsEmpty());
        EXPECT_EQ(f.backup.uploaded_reports, std::vector<std::int64_t>{kBackupJob});
    }
}

// An upload cut off leaves a document's newest version unfinished, and no
// version can follow it: the step finishes it from the file when the file
// has the size it was made for; while an upload of it goes on, the file is
// reported and the walk goes on.
TEST(BackupStep, AnUnfinishedVersionIsFinishedFromTheFileOfItsSizeOrTheFileIsReported)
{
    const struct
    {
        const char* name;
        std::uint64_t size_added;
        bool uploading;
        bool unsynchronized;
        bool finished;
    } cases[] = {
        {"the file has the version's size", 0, false, false, true},
        {"the local copy lacks bytes the office holds", 0, false, true, true},
        {"an upload of it is going on", 0, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BackupStepFixture f;
        ASSERT_TRUE(f.Begin());
        const std::vector<std::string> paths = f.MakeFiles({"held.txt"});
        const std::uint64_t size = std::string("content of held.txt").size();
        f.stored["held.txt"] = {9, true, c.unsynchronized, 4095, false};
        f.unfinished[9] = {size + c.size_added, c.uploading};
        f.StartRun(paths);

        f.doc.UploadNextFile(kBackupJob);
        CDocState::UploadInfo upload;
        const bool recorded = f.doc.GetStateObject().GetUploadInfo(9, upload);
        if (!c.finished) {
            EXPECT_EQ(f.ReportedCodes(), std::vector<std::uint32_t>{Report::kStatusDocumentAccessFailed});
            EXPECT_TRUE(f.Queue().IsEmpty());
            EXPECT_FALSE(recorded);
            EXPECT_EQ(f.backup.uploaded_reports, std::vector<std::int64_t>{kBackupJob});
            continue;
        }
        EXPECT_TRUE(f.backup.report_lines.empty());
        ASSERT_EQ(f.Queue().Count(), 1u);
        // The bytes the local copy lacks come first; the upload rides along.
        const Action* queued = &f.Queue().At(0);
        if (c.unsynchronized) {
            EXPECT_EQ(queued->type, 21);
            EXPECT_EQ(queued->object_ids, std::vector<std::int64_t>{9});
            ASSERT_EQ(queued->follow_ups.size(), 1u);
            queued = queued->follow_ups.front().get();
        }
        const Action& finish = *queued;
        EXPECT_EQ(finish.type, 19);
        EXPECT_EQ(finish.object_ids, std::vector<std::int64_t>{9});
        EXPECT_EQ(finish.version_numbers, std::vector<std::int32_t>{4});
        EXPECT_FALSE(finish.version_pending);
        EXPECT_TRUE(finish.version_flag);
        EXPECT_NE(finish.source_stream, nullptr);
        EXPECT_EQ(finish.source_path, QString::fromStdString(paths[0]));
        EXPECT_EQ(finish.GetBackupJobID(), kBackupJob);
        // Recorded as any upload, for a resume after the program ends.
        ASSERT_TRUE(recorded);
        EXPECT_EQ(upload.version, 4u);
        EXPECT_EQ(upload.source_file, paths[0]);
        EXPECT_TRUE(upload.keep_locked_after_upload);
        EXPECT_EQ(upload.backup_job_id, kBackupJob);
        EXPECT_TRUE(f.backup.uploaded_reports.empty());
    }
}

// A file whose size is no longer the unfinished version's can never finish
// it: the version is rolled back (the bytes the local copy lacks of the
// versions before it downloaded, as the next version needs them), its
// upload record goes, and the file is reported for this run, so that the
// next run adds a version from it. A document checked out for editing
// keeps it: the rollback would replace the file under its editor.
TEST(BackupStep, AnUnfinishedVersionAFileOfAnotherSizeCannotFinishIsRolledBackAndTheFileReported)
{
    const struct
    {
        const char* name;
        bool unsynchronized;
        bool only_version;
        bool checked_out;
        std::size_t queued;
    } cases[] = {
        {"complete versions come before it", false, false, false, 1},
        {"the local copy lacks bytes of them", true, false, false, 2},
        {"it is the document's only version", true, true, false, 1},
        {"the document is checked out", false, false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BackupStepFixture f;
        ASSERT_TRUE(f.Begin());
        const std::vector<std::string> paths = f.MakeFiles({"held.txt"});
        const std::uint64_t size = std::string("content of held.txt").size();
        f.stored["held.txt"] = {9, true, c.unsynchronized, 4095, false};
        f.unfinished[9] = {size + 5, false, c.only_version};
        // What an upload cut off and not resumed leaves.
        f.doc.GetStateObject().AddUpload(9, 4, paths[0], true, false, false, 0, kBackupJob, 0);
        if (c.checked_out)
            f.doc.GetStateObject().AddWork(9, 3, true, "held.txt", {});
        f.StartRun(paths);

        f.doc.UploadNextFile(kBackupJob);
        EXPECT_EQ(f.ReportedCodes(), std::vector<std::uint32_t>{Report::kStatusDocumentAccessFailed});
        EXPECT_EQ(f.backup.uploaded_reports, std::vector<std::int64_t>{kBackupJob});
        CDocState::UploadInfo upload;
        EXPECT_EQ(f.doc.GetStateObject().GetUploadInfo(9, upload), c.checked_out);
        ASSERT_EQ(f.Queue().Count(), c.queued);
        if (c.queued == 0)
            continue;
        const Action& rollback = f.Queue().At(0);
        EXPECT_EQ(rollback.type, 18);
        EXPECT_EQ(rollback.object_ids, std::vector<std::int64_t>{9});
        EXPECT_EQ(rollback.version_numbers, std::vector<std::int32_t>{4});
        EXPECT_TRUE(rollback.version_flag) << "the lock is kept";
        EXPECT_EQ(rollback.GetBackupJobID(), kBackupJob);
        if (c.queued == 2) {
            const Action& download = f.Queue().At(1);
            EXPECT_EQ(download.type, 21);
            EXPECT_EQ(download.object_ids, std::vector<std::int64_t>{9});
            EXPECT_EQ(download.owner_id, rollback.owner_id);
            EXPECT_EQ(download.GetBackupJobID(), kBackupJob);
        }
    }
}

// The request queue may refuse what the step queues: the file's requests
// are withdrawn, the file goes into the report and the walk goes on, so the
// run still reaches its end.
TEST(BackupStep, ARefusedFileIsWithdrawnAndReportedAndTheWalkGoesOn)
{
    constexpr int kAlways = 1000;
    const struct
    {
        const char* name;
        std::vector<std::string> files;
        std::int32_t refused_type;
        int refusals;
        std::vector<std::string> reported;
        // The type and the file of each record left queued.
        std::vector<std::pair<std::int32_t, std::string>> queued;
        bool run_ended;
    } cases[] = {
        {"a new document refused", {"new.txt", "next.txt"}, 9, 1, {"new.txt"}, {{9, "next.txt"}}, false},
        {"a version's upload refused after its creation was queued",
         {"held.txt", "next.txt"},
         19,
         1,
         {"held.txt"},
         {{9, "next.txt"}},
         false},
        {"every file refused", {"a.txt", "held.txt"}, -1, kAlways, {"a.txt", "held.txt"}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BackupStepFixture f;
        ASSERT_TRUE(f.Begin());
        const std::vector<std::string> paths = f.MakeFiles(c.files);
        const std::string folder = paths.front().substr(0, paths.front().rfind('/') + 1);
        f.stored["held.txt"] = {9, true, false, 4095, false};
        f.StartRun(paths);
        const int descriptors = OpenDescriptorsOfUploadStep();
        f.central->Pump().SetAdmissionRule(
            [type = c.refused_type, left = c.refusals](const Action& action) mutable {
                if (left == 0 || (type != -1 && action.type != type))
                    return true;
                --left;
                return false;
            });

        f.doc.UploadNextFile(kBackupJob);
        std::vector<std::string> reported;
        for (const auto& line : f.backup.report_lines) {
            EXPECT_EQ(line.code, Report::kStatusUnknownError);
            reported.push_back(line.path.substr(folder.size()));
        }
        EXPECT_EQ(reported, c.reported);
        std::vector<std::pair<std::int32_t, std::string>> queued;
        for (std::size_t i = 0; i < f.Queue().Count(); ++i) {
            const Action& action = f.Queue().At(i);
            queued.emplace_back(action.type, QFileInfo(action.file_paths.value(0)).fileName().toStdString());
        }
        EXPECT_EQ(queued, c.queued);
        EXPECT_EQ(f.backup.uploaded_reports.size(), c.run_ended ? 1u : 0u);
        const std::vector<std::string> calls = f.order.calls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "backup.StoreState"), 1);
        // Nothing of a refused file holds it open.
        f.central->Pump().Queue().RemoveAll();
        EXPECT_EQ(OpenDescriptorsOfUploadStep(), descriptors);
    }
}

TEST(BackupStep, AJobMissingFromTheBackupStateForgetsItsWalkAndGoesOn)
{
    BackupStepFixture f;
    ASSERT_TRUE(f.Begin());
    const std::int64_t walk = f.StartRun(f.MakeFiles({"a.txt"}));
    // A batch import of the same files is not the job's.
    const std::int64_t import =
        f.doc.GetStateObject().AddFileIterator(std::make_unique<VellumcrestFileIterator>(
            f.MakeFiles({"b.txt"}), std::vector<std::string>{"Imports"}));
    f.backup.running_walks.clear();
    f.doc.UploadNextFile(kBackupJob);
    std::vector<std::int64_t> walks;
    f.doc.GetStateObject().GetFileIteratorIDs(walks);
    EXPECT_EQ(walks, std::vector<std::int64_t>{import});
    EXPECT_NE(walk, import);
    EXPECT_TRUE(f.Queue().IsEmpty());
    EXPECT_TRUE(f.backup.uploaded_reports.empty());

    // The backup state kept a run whose walk this state lost: the run ends.
    f.backup.running_walks[kBackupJob] = walk;
    f.doc.UploadNextFile(kBackupJob);
    EXPECT_EQ(f.backup.uploaded_reports, std::vector<std::int64_t>{kBackupJob});
}

} // namespace
} // namespace vc::test::upload_next_file_test

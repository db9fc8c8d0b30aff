// A backup run whose file is cut while its version uploads, through the
// program's own parts: the backup controller starts each run and ends it
// with its report, the documents controller's backup step stores the files,
// and the central interface's pump and dispatch carry their requests to an
// engine and office played here, which read every upload's file chunk by
// chunk as the engine does. The run in which a file is cut names it in its
// report and ends with a failed file, whatever stands at the file's path by
// the time the cut upload's end is handled; the next run stores what the
// disk then holds, or reports why it cannot.
#include "../../documents/controller/doc_session_fixture.h"
#include "../../shell/filter_tree/filter_tree_fixture.h"
#include "../pane/backup_pane_fixture.h"
#include "app/doc_interface_backup_documents.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/snapshots/vellumcrest_object_version_info.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/protocol/client/vellumcrest_client_records.h"
#include "engine/storage/streams/vellumcrest_data_streams.h"
#include "support/ui/front_end_objects.h"
#include "ui/backup/controller/backup_interface.h"
#include "ui/backup/controller/backup_interface_area.h"
#include "ui/backup/jobs/backup_job.h"
#include "ui/backup/jobs/backup_job_metadata.h"
#include "ui/backup/jobs/backup_job_run_report.h"
#include "ui/backup/pane/backup_view.h"
#include "ui/documents/controller/doc_interface_area.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/central/dispatch_codes.h"
#include "ui/shell/central/session_stamp.h"
#include "ui/shell/filter_tree/host_tree_view.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace vc::test::backup_cut_file_test {
namespace {

using Report = VellumcrestBackupJobRunReport;

constexpr std::int64_t kJob = 11;
constexpr std::uint32_t kDocumentKind = 1;
constexpr std::uint32_t kJobKind = 3;
constexpr std::uint32_t kFullRights = 4095;
// Chunks of 1 KiB: each file takes three, and is cut to less than one.
constexpr std::uint32_t kChunkKiB = 1;
constexpr qsizetype kFileBytes = 3 * 1024;
constexpr off_t kCutBytes = 700;
// The one-minute checks a run may need before it ends.
constexpr int kCheckLimit = 5;

const std::string kSuccess = "Success";
const std::string kSomeFilesFailed = "Error: Some files failed";

// An object as the office and the engine hold it: a document with the store
// path its header names, or the job; each version with the size its metadata
// recorded and the content uploaded so far.
struct StoredVersion
{
    std::uint32_t id = 0;
    std::uint64_t recorded_size = 0;
    bool complete = false;
    std::string content;
};
struct StoredObject
{
    std::uint32_t kind = kDocumentKind;
    std::string name;
    std::vector<std::string> folders;
    std::vector<StoredVersion> versions;
};

// What a run's report said, as it reads back from the job's version.
struct RunOutcome
{
    std::string status;
    std::map<std::string, std::string> files;
    // The job's last status as the run's end wrote it.
    std::string job_status;
    // The one-minute checks it needed to end.
    int checks = 0;
};

// The program's documents and backup areas, made before the central
// interface that answers through them.
struct ProgramAreas
{
    DocInterfaceArea documents_area;
    vc::backup::BackupInterfaceArea backup_area;
};

class BackupRunFixture : public ProgramAreas, public doc_session_fixture::DocSessionFixture
{
public:
    BackupRunFixture() : DocSessionFixture(CentralAreas{&documents_area, &backup_area})
    {
        documents_area.Attach(&doc);
        backup_area.Attach(&controller);
        tree.Initialize();
        tree.AddAllFilters();
        tree.UpdateFilters();
        pane.InitializeView();
        pane.Initialize(&pane_host);
        central->SetClock(harness.clock);
        // As after a login: the run's checks may take up a run that waits.
        harness.frame.login_checks_done = true;
        harness.clock.SetNow(1700000000);
        harness.frame.options.SetItem(&COptions::StoredItems::upload_chunk_kb, kChunkKiB);
        harness.frame.options.SetChanged(false);

        FakeEngineScript& script = harness.engine.script;
        script.object_ids[kJobKind] = {kJob};
        script.object_info = [this](std::int64_t id, std::uint32_t flags, vellumcrest_object_info& info) {
            return FillInfo(id, flags, info);
        };
        script.matching_object = [this](const std::vector<std::string>& parts, std::int64_t& id) {
            id = 0;
            for (const auto& [stored_id, object] : objects)
                if (object.kind == kDocumentKind && !parts.empty() && object.name == parts.front())
                    id = stored_id;
            return true;
        };
        script.local_users_info = [] { return std::make_unique<vellumcrest_user_info>(); };
        script.reconstruct = [this](std::int64_t id, std::uint32_t version, bool, OutputStreamArray& outputs,
                                    auto, auto, auto, bool&) {
            const StoredVersion* stored = FindVersion(id, version);
            if (stored == nullptr || !stored->complete || outputs.size() != 1)
                return false;
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(stored->content.data());
            return outputs.front()->AppendData(bytes, static_cast<std::uint32_t>(stored->content.size()),
                                               true) &&
                   outputs.front()->SetEndOfData();
        };
        objects[kJob].kind = kJobKind;
        objects[kJob].name = "Nightly";
    }
    ~BackupRunFixture()
    {
        harness.engine.script.object_info = nullptr;
        harness.engine.script.matching_object = nullptr;
        harness.engine.script.reconstruct = nullptr;
    }
    BackupRunFixture(const BackupRunFixture&) = delete;
    BackupRunFixture& operator=(const BackupRunFixture&) = delete;

    // Files of the names below the temporary data folder, each of its own
    // generated bytes; the job backs up these files.
    std::vector<std::string> WriteFiles(const std::vector<std::string>& names, char seed)
    {
        const QString folder = harness.data_folder.path() + "/disk";
        QDir().mkpath(folder);
        std::vector<std::string> paths;
        for (std::size_t at = 0; at < names.size(); ++at) {
            const QString path = folder + "/" + QString::fromStdString(names[at]);
            QByteArray bytes(kFileBytes, Qt::Uninitialized);
            for (qsizetype byte = 0; byte < bytes.size(); ++byte)
                bytes[byte] = static_cast<char>(seed + static_cast<char>(at) + static_cast<char>(byte % 61));
            doc_session_fixture::WriteBytes(path, bytes);
            paths.push_back(path.toStdString());
        }
        job_files = paths;
        return paths;
    }

    // A run of the job, started as the one-minute check or Run Now starts it,
    // with every request answered; the file at cut_path is cut after the
    // first chunk of its upload was read, and after_cut changes it again
    // once the upload failed, before its end is handled.
    RunOutcome Run(const std::string& cut_path = {}, std::function<void(const std::string&)> after_cut = {})
    {
        cut_path_ = cut_path;
        after_cut_ = std::move(after_cut);
        job_status_.clear();
        controller.StartJob(kJob);
        RunOutcome outcome;
        // The window's timer checks every minute while the run waits.
        for (AnswerAll(); controller.GetStateObject().HasBackupJob(kJob) && outcome.checks < kCheckLimit;
             AnswerAll()) {
            harness.clock.SetNow(harness.clock.Now() + 60);
            controller.MaintenanceCheck();
            ++outcome.checks;
        }
        outcome.job_status = job_status_;
        const StoredVersion* last = objects[kJob].versions.empty() ? nullptr : &objects[kJob].versions.back();
        if (controller.GetStateObject().HasBackupJob(kJob) || last == nullptr || !last->complete)
            return outcome;
        const auto report = read_front_end_object<Report>(
            std::vector<std::uint8_t>(last->content.begin(), last->content.end()));
        if (report == nullptr)
            return outcome;
        outcome.status = report->GetJobReport().status;
        for (int at = 0; at < report->GetFileReportCount(); ++at) {
            const Report::FileReport line = report->GetFileReport(at);
            outcome.files[line.name] = line.status;
        }
        return outcome;
    }

    // The document holding the file, or null.
    const StoredObject* DocumentOf(const std::string& path) const
    {
        const std::string name = path.substr(path.rfind('/') + 1);
        for (const auto& [id, object] : objects)
            if (object.kind == kDocumentKind && object.name == name)
                return &object;
        return nullptr;
    }

    RecordingFilterTreeHost tree_host;
    FixedClientWindowProbe probe;
    RecordingMainWindow main_window;
    vc::shell::CHostTreeView tree{tree_host, probe, &main_window};
    RecordingBackupPaneHost pane_host{backup_area};
    vc::backup::CBackupView pane;
    vc::app::DocInterfaceBackupDocuments backup_documents{doc};
    vc::backup::CBackupInterface controller{{harness.engine,
                                             *central,
                                             harness.frame,
                                             harness.prompter,
                                             harness.waits,
                                             harness.clock,
                                             backup_documents,
                                             [this] { return &tree; },
                                             [this] { return &pane; },
                                             nullptr,
                                             {}}};
    std::map<std::int64_t, StoredObject> objects;
    std::vector<std::string> job_files;

private:
    StoredVersion* FindVersion(std::int64_t id, std::uint32_t version)
    {
        const auto object = objects.find(id);
        if (object == objects.end())
            return nullptr;
        for (StoredVersion& stored : object->second.versions)
            if (stored.id == version)
                return &stored;
        return nullptr;
    }

    bool FillInfo(std::int64_t id, std::uint32_t flags, vellumcrest_object_info& info)
    {
        const auto found = objects.find(id);
        if (found == objects.end())
            return false;
        const StoredObject& object = found->second;
        info.clear();
        info.presence_flags = flags;
        info.object_id = static_cast<std::uint64_t>(id);
        info.object_type = object.kind;
        info.timestamp = 500;
        info.is_locked = info.is_locked_locally = true;
        info.current_user_permissions = kFullRights;
        for (const StoredVersion& version : object.versions) {
            info.current_version_id = version.id;
            if (version.complete)
                info.last_complete_version_id = version.id;
        }
        info.has_incomplete_version = !object.versions.empty() && !object.versions.back().complete;
        if ((flags & vellumcrest_object_info::kHeaderObject) != 0) {
            if (object.kind == kJobKind) {
                auto job = std::make_unique<VellumcrestBackupJob>();
                job->Name = object.name;
                job->ScheduleKind = VellumcrestBackupJob::kDaily;
                info.header_object = std::move(job);
            } else {
                auto document = std::make_unique<VellumcrestDocument>();
                document->SetDocumentName(object.name);
                document->SetPathFolders(object.folders);
                info.header_object = std::move(document);
            }
        }
        if ((flags & vellumcrest_object_info::kMetadataObject) != 0 && object.kind == kJobKind) {
            auto metadata = std::make_unique<VellumcrestBackupJobMetadata>();
            metadata->Files = job_files;
            info.metadata_object = std::move(metadata);
        }
        if ((flags & vellumcrest_object_info::kVersions) != 0)
            for (const StoredVersion& stored : object.versions) {
                auto version = new vellumcrest_object_version_info();
                version->version_id = stored.id;
                version->complete = stored.complete;
                if (object.kind == kDocumentKind) {
                    auto metadata = std::make_unique<VellumcrestDocumentVersionMetadata>();
                    metadata->Size = stored.recorded_size;
                    version->metadata_object = std::move(metadata);
                }
                info.versions.Add(version);
            }
        return true;
    }

    void Respond(std::int32_t index, std::uint32_t request, std::vector<std::int64_t> ids = {})
    {
        std::uint32_t data_id = vc::shell::CentralInterface::kNoData;
        if (!ids.empty()) {
            auto data = std::make_unique<vellumcrest_client_request_data>();
            data->object_ids = std::move(ids);
            data_id = static_cast<std::uint32_t>(harness.engine.ParkRequestData(std::move(data)));
        }
        central->OnServerRequestResponse(index, request, data_id, vc::shell::CurrentSessionStamp());
    }

    // Reads the upload's content as the engine sends it; the file to cut is
    // cut once its first chunk went. False when the stream fails.
    bool ReadUpload(ConstructorInputStream& stream, const std::string& path, std::string& content)
    {
        for (int chunk = 0; !stream.IsEndOfData(); ++chunk) {
            if (chunk == 1 && !cut_path_.empty() && path == cut_path_) {
                EXPECT_EQ(::truncate(path.c_str(), kCutBytes), 0);
                cut_path_.clear();
            }
            if (!stream.ProcessNextChunk()) {
                if (after_cut_) {
                    after_cut_(path);
                    after_cut_ = nullptr;
                }
                return false;
            }
            if (stream.IsChunkValid()) {
                content.append(reinterpret_cast<const char*>(stream.GetChunk()), stream.GetChunkSize());
                stream.InvalidateChunk();
            }
        }
        return true;
    }

    // Sends the next request as the window's pump message does and answers
    // it as the engine and the office do; false when nothing was sent.
    bool AnswerNext()
    {
        central->Pump().PumpActionsMessageHandler();
        const Action* sent = central->Pump().Queue().CurrentAction();
        if (sent == nullptr)
            return false;
        const std::uint32_t request = sent->request_id;
        const std::int64_t id = sent->object_ids.empty() ? 0 : sent->object_ids.front();
        switch (sent->type) {
        case 9: {
            // A new document with its first version, to be uploaded next.
            const std::int64_t created = next_document_++;
            StoredObject& document = objects[created];
            const CreateObjectEntry& entry = sent->create_parameters.at(0);
            const auto& header = dynamic_cast<const VellumcrestDocument&>(*entry.header);
            document.name = header.GetDocumentName();
            document.folders = header.GetPathFolders();
            const auto& size =
                dynamic_cast<const VellumcrestDocumentVersionMetadata&>(*entry.first_version_metadata);
            document.versions.push_back({1, size.Size, false, {}});
            Respond(vc::shell::kSucceededIndex, request, {created});
            return true;
        }
        case 12:
            job_status_ = dynamic_cast<const VellumcrestBackupJob&>(*sent->metadata_changes.at(0).header)
                              .GetLastStatus();
            Respond(vc::shell::kSucceededIndex, request);
            return true;
        case 16: {
            // A document's new version records its size; the job's (its
            // run's report) records none.
            const auto* size =
                dynamic_cast<const VellumcrestDocumentVersionMetadata*>(sent->version_object.get());
            EXPECT_TRUE(size != nullptr || objects[id].kind != kDocumentKind) << "a version without its size";
            objects[id].versions.push_back({static_cast<std::uint32_t>(sent->version_numbers.at(0)),
                                            size != nullptr ? size->Size : 0,
                                            false,
                                            {}});
            Respond(vc::shell::kSucceededIndex, request, {id});
            return true;
        }
        case 18: {
            std::vector<StoredVersion>& versions = objects[id].versions;
            EXPECT_TRUE(!versions.empty() && !versions.back().complete &&
                        versions.back().id == static_cast<std::uint32_t>(sent->version_numbers.at(0)));
            if (!versions.empty())
                versions.pop_back();
            Respond(vc::shell::kSucceededIndex, request, {id});
            return true;
        }
        case 19: {
            StoredVersion* version = FindVersion(id, static_cast<std::uint32_t>(sent->version_numbers.at(0)));
            const std::string path = sent->source_path.toStdString();
            Respond(vc::shell::kUploadStartedIndex, request);
            std::unique_ptr<ConstructorInputStream>& stream =
                harness.engine.uploads()[static_cast<std::int32_t>(request)];
            std::string content;
            if (version == nullptr || stream == nullptr || !ReadUpload(*stream, path, content)) {
                Respond(vc::shell::kUploadAbortedIndex, request);
                return true;
            }
            version->content = std::move(content);
            version->complete = true;
            Respond(vc::shell::kUploadCompleteIndex, request, {id});
            return true;
        }
        default:
            ADD_FAILURE() << "a request of type " << sent->type << " the run should not send";
            Respond(vc::shell::kFailedIndex, request);
            return true;
        }
    }

    void AnswerAll()
    {
        while (AnswerNext()) {
        }
    }

    std::string cut_path_;
    std::function<void(const std::string&)> after_cut_;
    std::string job_status_;
    std::int64_t next_document_ = 100;
};

// The file is cut while its content goes up, whether as the first version
// of the document the run makes for it or as a new version of the document
// an earlier run made; wherever it stands among the job's files.
TEST(BackupCutFile, TheRunReportsAFileCutWhileItUploadsAndTheNextRunStoresIt)
{
    const struct
    {
        const char* what;
        bool stored_before;
        std::size_t cut;
    } cases[] = {
        {"the first version of a new document, the first file", false, 0},
        {"the first version of a new document, the last file", false, 2},
        {"a new version of its document, the middle file", true, 1},
        {"a new version of its document, the last file", true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BackupRunFixture f;
        ASSERT_TRUE(f.StartSession());
        const std::vector<std::string> names{"a.txt", "b.txt", "c.txt"};
        std::vector<std::string> paths = f.WriteFiles(names, 'a');
        if (c.stored_before) {
            const RunOutcome earlier = f.Run();
            EXPECT_EQ(earlier.status, kSuccess);
            paths = f.WriteFiles(names, 'k');
        }
        const std::string& cut = paths[c.cut];

        const RunOutcome run = f.Run(cut);
        EXPECT_EQ(run.status, kSomeFilesFailed);
        EXPECT_EQ(run.job_status, kSomeFilesFailed);
        ASSERT_EQ(run.files.size(), paths.size());
        for (const std::string& path : paths)
            EXPECT_EQ(run.files.at(path), path == cut ? "Error: File access failed" : kSuccess) << path;
        EXPECT_EQ(run.checks, 0) << "the run waited for the one-minute checks to take it up";

        const RunOutcome next = f.Run();
        EXPECT_EQ(next.status, kSuccess);
        EXPECT_EQ(next.job_status, kSuccess);
        ASSERT_EQ(next.files.size(), paths.size());
        for (const std::string& path : paths)
            EXPECT_EQ(next.files.at(path), kSuccess) << path;
        // What the disk holds now, as the document's newest version.
        const StoredObject* document = f.DocumentOf(cut);
        if (document == nullptr || document->versions.empty()) {
            ADD_FAILURE() << "the file's document holds no version";
            continue;
        }
        const StoredVersion& newest = document->versions.back();
        EXPECT_TRUE(newest.complete);
        EXPECT_EQ(newest.content.size(), static_cast<std::size_t>(kCutBytes));
        EXPECT_TRUE(QByteArray::fromStdString(newest.content) ==
                    doc_session_fixture::ReadBytes(QString::fromStdString(cut)))
            << "the newest version holds other bytes than the file";
    }
}

// The cut file changes again after its upload failed, before the failure is
// handled: the run still reports the cut at once, as its upload found it,
// not what stands at the path by then. The next run finds what that is.
TEST(BackupCutFile, TheRunReportsTheCutFileWhateverStandsAtItsPathWhenTheAbortIsHandled)
{
    const struct
    {
        const char* what;
        std::function<void(const std::string&)> change;
        // What the next run reports for the file.
        std::string next_status;
    } cases[] = {
        {"cut to nothing", [](const std::string& path) { EXPECT_EQ(::truncate(path.c_str(), 0), 0); },
         kSuccess},
        {"grown past the size its version recorded",
         [](const std::string& path) { EXPECT_EQ(::truncate(path.c_str(), 2 * kFileBytes), 0); }, kSuccess},
        {"removed", [](const std::string& path) { EXPECT_EQ(::unlink(path.c_str()), 0); },
         "Error: File not found"},
        {"replaced by a pipe",
         [](const std::string& path) {
             EXPECT_EQ(::unlink(path.c_str()), 0);
             EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
         },
         "Error: File access failed"},
        {"written back to the size its version recorded",
         [](const std::string& path) {
             doc_session_fixture::WriteBytes(QString::fromStdString(path), QByteArray(kFileBytes, 'z'));
         },
         kSuccess},
    };
    for (const auto& c : cases) {
        for (const bool stored_before : {false, true}) {
            SCOPED_TRACE(std::string(c.what) +
                         (stored_before ? ", a new version of its document" : ", a new document"));
            BackupRunFixture f;
            ASSERT_TRUE(f.StartSession());
            const std::vector<std::string> names{"a.txt", "b.txt", "c.txt"};
            std::vector<std::string> paths = f.WriteFiles(names, 'a');
            if (stored_before) {
                EXPECT_EQ(f.Run().status, kSuccess);
                paths = f.WriteFiles(names, 'k');
            }
            const std::string& cut = paths[1];

            const RunOutcome run = f.Run(cut, c.change);
            EXPECT_EQ(run.status, kSomeFilesFailed);
            EXPECT_EQ(run.job_status, kSomeFilesFailed);
            ASSERT_EQ(run.files.size(), paths.size());
            for (const std::string& path : paths)
                EXPECT_EQ(run.files.at(path), path == cut ? "Error: File access failed" : kSuccess) << path;
            EXPECT_EQ(run.checks, 0) << "the run waited for the one-minute checks to take it up";

            const RunOutcome next = f.Run();
            ASSERT_EQ(next.files.size(), paths.size());
            for (const std::string& path : paths)
                EXPECT_EQ(next.files.at(path), path == cut ? c.next_status : kSuccess) << path;
            EXPECT_EQ(next.checks, 0);
            if (c.next_status == kSuccess) {
                // What the disk holds now, as the document's newest version.
                const StoredObject* document = f.DocumentOf(cut);
                ASSERT_TRUE(document != nullptr && !document->versions.empty());
                const StoredVersion& newest = document->versions.back();
                EXPECT_TRUE(newest.complete);
                EXPECT_TRUE(QByteArray::fromStdString(newest.content) ==
                            doc_session_fixture::ReadBytes(QString::fromStdString(cut)))
                    << "the newest version holds other bytes than the file";
            }
            ::unlink(cut.c_str());
        }
    }
}

} // namespace
} // namespace vc::test::backup_cut_file_test

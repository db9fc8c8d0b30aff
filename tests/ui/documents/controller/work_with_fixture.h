#pragma once
// Work with documents on the shell harness: documents whose versions,
// transfers and locks the test sets, a real work folder, a reconstruction
// that writes "version <n> of <id>" to each target (the old file moved away
// first, as the secure deletion does) and stops at a document with a
// transfer queued, and a change check that reports the documents the test
// names as changed.
#include "../commands/commands_fixture.h"
#include "engine/foundation/utilities/vellumcrest_utilities_files.h"
#include "support/file_holder.h"
#include "ui/components/session_ports/user_options.h"
#include "ui/documents/prompts/prompt_results.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <set>

namespace vc::test::work_with_fixture {

using commands_fixture::IsReadOnlyPath;
using doc_session_fixture::ReadBytes;
using doc_session_fixture::WriteBytes;

// What get_object_info reports of one document.
struct WorkDoc
{
    std::string name = "Plan.odt";
    std::vector<std::string> folders = {"Projects"};
    std::uint32_t complete = 2;
    std::uint32_t synced = 2;
    std::uint64_t missing = 0;
    bool new_version_uploading = false;
    bool transferring = false;
    bool locked_here = false;
};

inline QByteArray WrittenContent(std::int64_t id, std::uint32_t version)
{
    return QByteArray("version ") + QByteArray::number(version) + " of " + QByteArray::number(id);
}

class WorkWithFixture : public commands_fixture::CommandsFixture
{
public:
    WorkWithFixture()
    {
        harness.engine.script.object_info = [this](std::int64_t id, std::uint32_t flags,
                                                   vellumcrest_object_info& info) {
            const auto found = docs.find(id);
            if (found == docs.end())
                return false;
            const WorkDoc& doc = found->second;
            if ((flags & vellumcrest_object_info::kHeaderObject) != 0)
                info.header_object = doc_session_fixture::DocumentHeader(doc.name, doc.folders)();
            info.last_complete_version_id = doc.complete;
            info.current_version_id = doc.complete;
            info.last_synchronized_version_id = doc.synced;
            info.unsynchronized_versions_size = doc.missing;
            info.is_unsynchronized = doc.missing != 0;
            info.versions_size = doc.missing + 100;
            info.has_incomplete_version = doc.new_version_uploading;
            info.is_synchronizing = doc.transferring;
            info.is_locked = info.is_locked_locally = doc.locked_here;
            return true;
        };
        dialogs.reconstruction = [this](const ReconstructionRequest& request,
                                        ReconstructionOutcome& outcome) {
            requests.push_back({request.object_ids, request.version_ids, request.file_paths});
            outcome.needs_download.assign(request.object_ids.size(), needs_download);
            outcome.cancelled = write_cancelled;
            outcome.success = !write_cancelled && !needs_download && !write_fails;
            for (std::size_t i = 0; i < request.object_ids.size(); ++i) {
                // As the engine does, a document with a transfer queued is
                // not rebuilt, and the run ends there.
                if (const auto found = docs.find(request.object_ids[i]);
                    found != docs.end() && found->second.transferring) {
                    outcome.success = false;
                    break;
                }
                const QString path = QString::fromStdString(request.file_paths[i]);
                QFile::remove(path);
                WriteBytes(path, WrittenContent(request.object_ids[i], request.version_ids[i]));
                outcome.checksums.push_back({request.version_ids[i], static_cast<std::uint32_t>(i)});
            }
            return vc::shell::kResultOk;
        };
        checker.check = [this](const std::vector<vc::documents::WorkFileToCheck>& files, bool,
                               vc::documents::WorkFileCheckOutcome& outcome) {
            outcome.completed = true;
            for (const vc::documents::WorkFileToCheck& file : files)
                outcome.changed.push_back(changed_ids.count(file.object_id) != 0);
            return vc::documents::WorkFileChecker::kRan;
        };
        // The warning before work files are written is turned off.
        harness.frame.policy.SetAllowSuppression(true);
        harness.frame.options.SetShowWarning(WarningShowFlag::Work, false);
    }
    ~WorkWithFixture() { harness.engine.script.object_info = nullptr; }
    WorkWithFixture(const WorkWithFixture&) = delete;
    WorkWithFixture& operator=(const WorkWithFixture&) = delete;

    // A document the engine reports as given.
    void Know(std::int64_t id, const WorkDoc& doc = {}) { docs[id] = doc; }
    QString WorkingName(const std::string& name = "Plan.odt", const QString& folder = "Projects/")
    {
        return WorkFolder() + folder + QString::fromStdString(name);
    }
    // A work file with its entry: written from the version, read-only unless writable.
    QString WorkFile(std::int64_t id, const QString& path, std::uint32_t version, bool writable = false,
                     bool locked = false)
    {
        WriteBytes(path, WrittenContent(id, version));
        SetFileReadOnly(path.toStdString(), !writable);
        doc.GetStateObject().AddWork(id, version, locked, path.toStdString(), {version, 9});
        return path;
    }
    // The entry as (version, locked, file, checksums), or false without one.
    struct Entry
    {
        std::uint32_t version = 0;
        bool locked = false;
        std::string file;
        std::vector<std::uint32_t> checksums;
    };
    bool GetEntry(std::int64_t id, Entry& entry)
    {
        CDocState& state = doc.GetStateObject();
        if (!state.GetWorkInfo(id, entry.version, entry.locked, entry.file))
            return false;
        entry.checksums = state.GetWorkChecksum(id);
        return true;
    }
    std::size_t WritesOf(std::int64_t id) const
    {
        std::size_t count = 0;
        for (const WriteRequest& request : requests)
            count += static_cast<std::size_t>(std::count(request.ids.begin(), request.ids.end(), id));
        return count;
    }
    bool StatusShown(const QString& text) const
    {
        const std::vector<QString>& shown = harness.frame.status_messages;
        return std::find(shown.begin(), shown.end(), text) != shown.end();
    }

    struct WriteRequest
    {
        std::vector<std::int64_t> ids;
        std::vector<std::uint32_t> versions;
        std::vector<std::string> paths;
    };
    std::map<std::int64_t, WorkDoc> docs;
    std::set<std::int64_t> changed_ids;
    std::vector<WriteRequest> requests;
    bool needs_download = false;
    bool write_cancelled = false;
    bool write_fails = false;
};

} // namespace vc::test::work_with_fixture

#pragma once
// Override Check Out, Undo Check Out and lost locks on the shell harness:
// documents other users hold or this client checked out (with a work file
// and its record), the change check's answers, and what the commands queued.
#include "../commands/commands_fixture.h"
#include "engine/foundation/utilities/vellumcrest_utilities_files.h"
#include "ui/documents/prompts/prompt_results.h"

#include <QFile>

#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <unistd.h>

namespace vc::test::locks_fixture {

using Ids = std::vector<std::int64_t>;
using LockPrompt = ScriptedDocumentDialogs::LockPrompt;

class LocksFixture : public commands_fixture::CommandsFixture
{
public:
    LocksFixture()
    {
        checker.check = [this](const std::vector<vc::documents::WorkFileToCheck>& files, bool,
                               vc::documents::WorkFileCheckOutcome& outcome) {
            ++checks;
            outcome.cancelled = check_cancelled;
            outcome.completed = !check_cancelled;
            for (const vc::documents::WorkFileToCheck& file : files)
                outcome.changed.push_back(changed_ids.count(file.object_id) != 0);
            return vc::documents::WorkFileChecker::kRan;
        };
    }

    // A document another user holds; the current user may break the lock
    // when may_override. complete_version 0: no complete version.
    void HeldBy(std::int64_t id, const std::string& holder, bool may_override = true,
                std::uint32_t complete_version = 1, const std::string& name = "")
    {
        KnowDocument(id, name.empty() ? "Doc" + std::to_string(id) + ".odt" : name, false);
        harness.engine.script.remote_lock_users[id] = holder;
        if (may_override)
            harness.engine.script.permissions.insert({"can_override_object_lock", id});
        if (complete_version != 0)
            harness.engine.script.last_complete_versions[id] = complete_version;
    }

    // A document checked out here with its writable work file
    // "<work>/<name>" and the record; complete_version 0: none complete.
    QString CheckedOut(std::int64_t id, const std::string& name, std::uint32_t complete_version = 1)
    {
        KnowDocument(id, name, true);
        if (complete_version != 0)
            harness.engine.script.last_complete_versions[id] = complete_version;
        const QString path = WorkFolder() + QString::fromStdString(name);
        doc_session_fixture::WriteBytes(path, "work of " + QByteArray::fromStdString(name));
        doc.GetStateObject().AddWork(id, 1, true, path.toStdString(), {1});
        return path;
    }
    // A read-only viewing copy and its record.
    QString ViewingCopy(std::int64_t id, const std::string& name)
    {
        KnowDocument(id, name, false);
        const QString path = WorkFolder() + QString::fromStdString(name);
        doc_session_fixture::WriteBytes(path, "copy of " + QByteArray::fromStdString(name));
        SetFileReadOnly(path.toStdString(), true);
        doc.GetStateObject().AddWork(id, 1, false, path.toStdString(), {1});
        return path;
    }
    void Uploading(std::int64_t id, const QString& source)
    {
        doc.GetStateObject().AddUpload(id, 2, source.toStdString(), false, false, false, 0, 0, 0);
    }

    bool HasWork(std::int64_t id) { return doc.GetStateObject().HasWork(id); }
    bool WorkLocked(std::int64_t id)
    {
        bool locked = false;
        return doc.GetStateObject().GetWorkLocked(id, locked) && locked;
    }
    bool HasUpload(std::int64_t id)
    {
        CDocState::UploadInfo info;
        return doc.GetStateObject().GetUploadInfo(id, info);
    }
    // The secure-delete question will be answered Yes.
    void AnswerDeleteQuestion() { harness.secure_delete_dialogs.Then(0); }

    std::vector<int> LockPromptKinds() const
    {
        std::vector<int> kinds;
        for (const LockPrompt& prompt : dialogs.lock_prompts)
            kinds.push_back(prompt.kind);
        return kinds;
    }

    std::set<std::int64_t> changed_ids;
    bool check_cancelled = false;
    int checks = 0;
};

// The file held with an exclusive advisory lock, as an editor holds it,
// until the holder goes.
class HeldFile
{
public:
    explicit HeldFile(const QString& path) : fd_(::open(path.toStdString().c_str(), O_RDONLY))
    {
        holding_ = fd_ >= 0 && ::flock(fd_, LOCK_EX) == 0;
    }
    ~HeldFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool holding() const { return holding_; }

private:
    int fd_;
    bool holding_ = false;
};

} // namespace vc::test::locks_fixture

#pragma once
// Two stand-in offices in process: documents-over-office's office A (alice,
// bob, carol) and beside it office B, whose users are carol (its officer),
// bob and erin. Carol and bob of office B log in once, so their keys exist
// there; erin never does, so she has no key set. A user logs in to office B
// while an InterofficeOfficeB scope lives: the window logs in to the office
// the fixture names at that moment, and a window stays logged in to its
// office after the scope. The test support only: the server is used as it is.
#include "documents_over_office.h"

#include "app/main_frame_panes.h"
#include "support/office_versions.h"
#include "ui/documents/model/document_note.h"
#include "ui/documents/model/document_task.h"
#include "ui/documents/state/doc_state.h"
#include "ui/shell/frame_parts/host_log_view.h"
#include "ui/shell/frame_parts/host_view.h"

#include <map>
#include <utility>

namespace vc::test {

class InterofficeOverOffices : public DocumentsOverOffice
{
protected:
    // While it lives, logins and provisioning go to office B.
    class InterofficeOfficeB
    {
    public:
        explicit InterofficeOfficeB(InterofficeOverOffices& offices) : offices_(offices)
        {
            offices_.SwapOffices();
        }
        ~InterofficeOfficeB() { offices_.SwapOffices(); }
        InterofficeOfficeB(const InterofficeOfficeB&) = delete;
        InterofficeOfficeB& operator=(const InterofficeOfficeB&) = delete;

    private:
        InterofficeOverOffices& offices_;
    };

    void SetUp() override
    {
        DocumentsOverOffice::SetUp();
        if (HasFatalFailure())
            return;
        const InterofficeOfficeB office_b(*this);
        std::vector<OfficeUser> users{{"carol", true}, {"bob", false}, {"erin", false}};
        std::vector<std::string> logins{"carol", "bob"};
        for (const std::string& user : InterofficeOfficeBExtraUsers()) {
            users.push_back({user, false});
            logins.push_back(user);
        }
        ProvisionOffice("officeb", users);
        if (HasFatalFailure())
            return;
        for (const std::string& user : logins)
            WindowSession(user, [](app::CClientApp&, ModalScript&, ScriptedPrompter&) {});
    }

    // Users of office A who are also users of office B (not officers), each
    // logged in there once; none by default.
    virtual std::vector<std::string> InterofficeOfficeBExtraUsers() const { return {}; }

    void TearDown() override
    {
        if (office_b_)
            office_b_->stop();
        DocumentsOverOffice::TearDown();
    }

    // A document to make in office A with its notes (author, parent,
    // recipients) and version contents.
    struct InterofficeNote
    {
        std::string author;
        std::int32_t parent = CNote::kNoParent;
        std::vector<std::string> recipients;
    };
    struct InterofficeDocument
    {
        std::string name;
        std::vector<std::string> folders;
        share_entries share;
        std::vector<InterofficeNote> notes;
        std::vector<QByteArray> versions;
    };

    // A task of the document: what it asks, who assigned it, to whom.
    struct InterofficeTask
    {
        std::string description;
        std::string assigned_by;
        std::vector<std::string> recipients;
    };

    // The author makes the document (with the tasks given) and uploads its
    // versions one by one under her lock, then lets the lock go; its id.
    std::int64_t MakeInterofficeDocument(UserWindow& author, const InterofficeDocument& spec,
                                         const std::vector<InterofficeTask>& tasks = {})
    {
        CreateObjectEntry entry = DocumentEntry(author, {spec.name, spec.folders, spec.share});
        auto metadata = std::make_unique<VellumcrestDocumentMetadata>();
        // A note's change is stamped on the header.
        metadata->SetHeader(static_cast<VellumcrestDocument*>(entry.header.get()));
        for (std::size_t i = 0; i < spec.notes.size(); ++i) {
            auto note = std::make_unique<CNote>();
            note->Time = 1'700'000'000 + static_cast<std::int64_t>(i);
            note->Subject = "Note " + std::to_string(i + 1);
            note->Text = "written by " + spec.notes[i].author;
            note->Author = spec.notes[i].author;
            note->Parent = spec.notes[i].parent;
            for (const std::string& recipient : spec.notes[i].recipients)
                note->Recipients.push_back(recipient);
            metadata->AddNote(std::move(note));
        }
        for (const InterofficeTask& spec_task : tasks) {
            auto task = std::make_unique<CTask>();
            task->DueTime = 1'800'000'000;
            task->Description = spec_task.description;
            task->AssignedBy = spec_task.assigned_by;
            for (const std::string& recipient : spec_task.recipients)
                task->Recipients.push_back(recipient);
            metadata->AddTask(std::move(task));
        }
        entry.metadata = std::move(metadata);
        std::vector<CreateObjectEntry> entries;
        entries.push_back(std::move(entry));
        auto action = std::make_unique<Action>();
        action->SetCreateObjects(author.pump().NewOwnerID(), 1, std::move(entries), false);
        action->file_paths.append(QString::fromStdString(spec.name));
        action->start_text = QStringLiteral("Creating documents...");
        action->completion_text = QStringLiteral("Documents created");
        EXPECT_TRUE(author.pump().EnqueueAction(std::move(action), true));
        author.pump().PostPumpActions();
        const std::int64_t id = FindDocument(author, spec.name);
        EXPECT_TRUE(Settles(author.app));
        if (id == 0 || spec.versions.empty())
            return id;

        CheckInVersions(author, id, spec.versions);
        return id;
    }

    // Every complete version's content, rebuilt from the window's engine
    // (downloaded first where needed), oldest first.
    static std::vector<QByteArray> InterofficeVersionContents(UserWindow& window, std::int64_t id)
    {
        vellumcrest_object_info info;
        EXPECT_TRUE(window.client().get_object_info(id, vellumcrest_object_info::kVersionSummary, info));
        if (info.last_synchronized_version_id < info.last_complete_version_id) {
            CDocInterface::FollowUps none;
            EXPECT_TRUE(window.documents().ConfirmDownloadContent({id}, false, true, false, none));
            EXPECT_TRUE(WaitUntil(
                [&] {
                    vellumcrest_object_info now;
                    return window.client().get_object_info(id, vellumcrest_object_info::kVersionSummary,
                                                           now) &&
                           !now.is_unsynchronized && !now.is_synchronizing;
                },
                kDocumentWait * 4));
        }
        std::vector<QByteArray> contents;
        for (std::uint32_t version = 1; version <= info.last_complete_version_id; ++version) {
            CollectingOutputStream::record output;
            bool download_needed = true;
            EXPECT_TRUE(window.client().reconstruct_version(id, version, false, collecting_outputs(&output),
                                                            nullptr, 0, nullptr, download_needed))
                << "version " << version;
            contents.emplace_back(reinterpret_cast<const char*>(output.bytes.data()),
                                  static_cast<qsizetype>(output.bytes.size()));
        }
        return contents;
    }

    // The lines of the window's log pane.
    static QStringList InterofficeLogLines(UserWindow& window)
    {
        return window.wiring().Panes().HostView()->LogView()->Lines();
    }

    // The window's copy job is gone, "Copy complete" was shown and no
    // upload is left.
    static bool InterofficeCopyDone(UserWindow& window)
    {
        std::vector<std::int64_t> jobs;
        window.documents().GetStateObject().GetCopyJobIDs(jobs);
        std::vector<std::int64_t> uploads;
        std::vector<std::string> sources;
        window.documents().GetStateObject().GetUploads(uploads, sources);
        return jobs.empty() && uploads.empty() &&
               InterofficeLogLines(window).contains(QStringLiteral("Copy complete"));
    }

    // A package folder of the test's, made.
    QString InterofficePackageFolder() const
    {
        const QString folder = QString::fromStdString(data_.path().string()) + "/package/";
        QDir().mkpath(folder);
        return folder;
    }

    std::unique_ptr<office::office_server> office_b_;

private:
    // Office A's and office B's places trade with the fixture's own.
    void SwapOffices()
    {
        std::swap(office_, office_b_);
        std::swap(office_name_, office_name_b_);
        std::swap(store_, store_b_);
        std::swap(logged_in_, logged_in_b_);
    }

    std::string office_name_b_ = "officeb";
    std::string store_b_ = (folder_.path() / "store-b").string();
    std::set<std::string> logged_in_b_;
};

} // namespace vc::test

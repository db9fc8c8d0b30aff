#pragma once
// Two users' program windows at once over the stand-in office in process,
// the bench of the document commands between users. The office is
// provisioned with alice (its officer), bob and carol, and each of them has
// logged in once through a window (the first-login forms make their keys,
// the officer's sets the office's policy, without which the window's
// login-time checks refuse the session). Then the windows a test opens stay
// logged in side by side: each is the program's window composed by its
// wiring, with its own prompter and its own data folder; modal windows are
// answered by a modal script per step. Documents are real document objects
// (header and metadata) made by one user's window with the share list the
// test chooses. Every wait goes through WaitUntil.
#include "app/client_app.h"
#include "app/main_frame.h"
#include "app/main_frame_wiring.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/storage/streams/vellumcrest_data_streams_file_input.h"
#include "support/generated_content.h"
#include "support/office_versions.h"
#include "support/share_list_samples.h"
#include "support/ui/content_checksums.h"
#include "support/ui/window_over_office.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/pane/doc_view.h"
#include "ui/shell/actions/action.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vc::test {

inline constexpr int kDocumentWait = 30000;

// Bytes of the size that the seed gives, alike in every run.
inline QByteArray GeneratedContent(std::uint64_t size, std::uint64_t seed)
{
    QByteArray content(static_cast<qsizetype>(size), '\0');
    for (std::uint64_t i = 0; i < size; ++i)
        content[static_cast<qsizetype>(i)] = static_cast<char>(generated_byte(seed, i));
    return content;
}

class DocumentsOverOffice : public WindowOverProvisionedOffice
{
protected:
    // While it lives, the prompt of new work files is answered with Ignore
    // and its question whether to delete them with Yes.
    class StrayWorkFilesIgnored : public QObject
    {
    public:
        explicit StrayWorkFilesIgnored(ScriptedPrompter& prompter)
            : prompter_(prompter), chained_(prompter.on_prompt)
        {
            prompter_.on_prompt = [this](const QString& text) {
                if (text.startsWith(QStringLiteral("This will result in the new files being deleted.")))
                    prompter_.Answer(PromptAnswer::Yes);
                if (chained_)
                    chained_(text);
            };
            timer_.setInterval(5);
            connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
            timer_.start();
        }
        ~StrayWorkFilesIgnored() override { prompter_.on_prompt = chained_; }
        StrayWorkFilesIgnored(const StrayWorkFilesIgnored&) = delete;
        StrayWorkFilesIgnored& operator=(const StrayWorkFilesIgnored&) = delete;

    private:
        void Poll()
        {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || !modal->isVisible() || modal == last_ ||
                modal->windowTitle() != QStringLiteral("Vellumcrest - Detect New Work Files"))
                return;
            for (QPushButton* button : modal->findChildren<QPushButton*>()) {
                if (button->isVisible() &&
                    button->text().remove(QLatin1Char('&')) == QStringLiteral("Ignore")) {
                    last_ = modal;
                    QTimer::singleShot(0, button, &QPushButton::click);
                    return;
                }
            }
        }

        ScriptedPrompter& prompter_;
        std::function<void(const QString&)> chained_;
        QTimer timer_;
        QPointer<QWidget> last_;
    };

    // One user's program window, logged in from OpenWindow until CloseWindow.
    class UserWindow
    {
    public:
        // A backup area given runs the window's backup jobs, and a clock
        // given is the backup controller's (each outlives the window).
        explicit UserWindow(std::string name, shell::BackupArea* backup_area = nullptr,
                            const Clock* backup_clock = nullptr)
            : user(std::move(name)), app(prompter, false, backup_area, backup_clock)
        {}
        app::MainFrameWiring& wiring() { return *app.Wiring(); }
        CDocInterface& documents() { return wiring().Documents(); }
        vellumcrest_client& client() { return wiring().Client(); }
        shell::ActionPump& pump() { return wiring().Central().Pump(); }

        const std::string user;
        ScriptedPrompter prompter;
        app::CClientApp app;
    };

    // A document to make: its name and folders, and who may do what.
    struct DocumentSpec
    {
        std::string name;
        std::vector<std::string> folders;
        share_entries share;
    };

    static constexpr std::int32_t kReader = vc::share_permission::kReader;
    static constexpr std::int32_t kAuthor = vc::share_permission::kAuthor;
    static constexpr std::int32_t kManager = vc::share_permission::kManager;

    void SetUp() override
    {
        WindowOverProvisionedOffice::SetUp();
        ProvisionOffice("office", {{"alice", true}, {"bob", false}, {"carol", false}});
        // Each first login waits until the welcome document's upload has
        // released its lock (see LoginThroughWindow).
        for (const char* user : {"alice", "bob", "carol"})
            WindowSession(user, [](app::CClientApp&, ModalScript&, ScriptedPrompter&) {});
    }

    // A handover_pid given names the window's hand-over socket after that
    // live process, so that a second window of this process has its own.
    std::unique_ptr<UserWindow> OpenWindow(const std::string& user, shell::BackupArea* backup_area = nullptr,
                                           std::int64_t handover_pid = -1,
                                           const Clock* backup_clock = nullptr)
    {
        auto window = std::make_unique<UserWindow>(user, backup_area, backup_clock);
        window->app.SetHandoverSocketPid(handover_pid);
        EXPECT_TRUE(window->app.InitInstance());
        if (std::getenv("VC_E2E_LOG"))
            SetLogHook([](const char* line) { std::fprintf(stderr, "%s\n", line); });
        ModalScript script;
        EXPECT_TRUE(LoginThroughWindow(window->app, script, user)) << user;
        EXPECT_TRUE(script.finished());
        return window;
    }

    // The user's window again after a session that left work undone: its
    // login's first prompt (whether to resume) is answered Yes.
    void ReopenAnsweringYes(const std::string& user, std::unique_ptr<UserWindow>& window)
    {
        window = std::make_unique<UserWindow>(user);
        ASSERT_TRUE(window->app.InitInstance());
        window->prompter.Answer(PromptAnswer::Yes);
        ModalScript script;
        ASSERT_TRUE(LoginThroughWindow(window->app, script, user)) << user;
    }

    void CloseWindow(std::unique_ptr<UserWindow>& window)
    {
        // A request still on its way would make the disconnect ask.
        EXPECT_TRUE(Settles(window->app));
        EXPECT_TRUE(
            WaitUntil([&] { return !window->wiring().Data().IsTransactionRunning(); }, kDocumentWait));
        // Documents still checked out here: the user disconnects all the same.
        std::vector<std::int64_t> locked;
        window->documents().GetLocallyLockedDocumentIDs(locked);
        if (!locked.empty())
            window->prompter.Answer(PromptAnswer::Yes);
        // Files a test left in the work folder outside any document are
        // offered at the disconnect: the user has them wiped.
        {
            // Gone before the window whose prompter it answers for.
            const StrayWorkFilesIgnored ignored(window->prompter);
            EXPECT_TRUE(Disconnect(window->app)) << ConnectionPane(window->app).toStdString();
            window->app.ExitInstance(0);
        }
        // Message windows closed in the session are deleted later; the users
        // snapshots they hold keep keys of this window's engine, so they go
        // before the engine does.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window.reset();
    }

    // The creation of one document by the author: its header (name and
    // folders), unique id, kind, the author's users snapshot and share list;
    // the metadata is the caller's.
    static CreateObjectEntry DocumentEntry(UserWindow& author, const DocumentSpec& spec)
    {
        vellumcrest_client& client = author.client();
        std::unique_ptr<vellumcrest_user_info> users;
        EXPECT_TRUE(client.get_local_users_info(users));
        CreateObjectEntry entry;
        auto header = std::make_unique<VellumcrestDocument>();
        header->SetDocumentName(spec.name);
        header->SetPathFolders(spec.folders);
        std::vector<std::string> key;
        VellumcrestDocument::BuildUniqueIDFolders(spec.name, spec.folders, key);
        EXPECT_TRUE(client.make_object_unique_id(entry.fields.unique_id, key));
        entry.fields.object_kind = 1;
        entry.fields.user_directory_timestamp = users ? users->get_newest_user_timestamp() : 0;
        entry.fields.share_list = make_share_list(spec.share);
        entry.header = std::move(header);
        return entry;
    }

    // The creation of one document from a file, as the create wizard hands
    // it over: DocumentEntry kept locked after creation, with empty metadata
    // and a first version of the size given.
    static CreateObjectEntry FirstVersionEntry(UserWindow& author, const DocumentSpec& spec,
                                               std::uint64_t size)
    {
        CreateObjectEntry entry = DocumentEntry(author, spec);
        entry.fields.lock_after_creation = true;
        entry.fields.first_version_value = 1;
        entry.metadata = std::make_unique<VellumcrestDocumentMetadata>();
        auto version = std::make_unique<VellumcrestDocumentVersionMetadata>();
        version->Size = size;
        entry.first_version_metadata = std::move(version);
        return entry;
    }

    // The author's action that creates this one document; the caller adds
    // the files and texts.
    static std::unique_ptr<Action> CreationOf(UserWindow& author, CreateObjectEntry entry)
    {
        std::vector<CreateObjectEntry> entries;
        entries.push_back(std::move(entry));
        auto action = std::make_unique<Action>();
        action->SetCreateObjects(author.pump().NewOwnerID(), 1, std::move(entries), false);
        return action;
    }

    // The author's window queues one creation of the documents and waits
    // until its engine holds them all; their ids in the order given.
    std::vector<std::int64_t> MakeDocuments(UserWindow& author, const std::vector<DocumentSpec>& specs)
    {
        std::vector<CreateObjectEntry> entries;
        for (const DocumentSpec& spec : specs) {
            CreateObjectEntry entry = DocumentEntry(author, spec);
            entry.metadata = std::make_unique<VellumcrestDocumentMetadata>();
            entries.push_back(std::move(entry));
        }
        auto action = std::make_unique<Action>();
        action->SetCreateObjects(author.pump().NewOwnerID(), 1, std::move(entries), false);
        // A document is made from a file; these get no first version.
        for (const DocumentSpec& spec : specs)
            action->file_paths.append(QString::fromStdString(spec.name));
        action->start_text = QStringLiteral("Creating documents...");
        action->completion_text = QStringLiteral("Documents created");
        EXPECT_TRUE(author.pump().EnqueueAction(std::move(action), true));
        author.pump().PostPumpActions();
        std::vector<std::int64_t> ids;
        for (const DocumentSpec& spec : specs)
            ids.push_back(FindDocument(author, spec.name));
        EXPECT_TRUE(Settles(author.app));
        return ids;
    }

    // The author checks the document out, checks in one version for each
    // content in turn (from a work file, described "version N"; each waits
    // until the version is complete and its upload over) and lets the lock
    // go again. The document has no version before.
    void CheckInVersions(UserWindow& author, std::int64_t id, const std::vector<QByteArray>& contents)
    {
        EXPECT_TRUE(author.documents().CheckOutDocuments({id}, 0));
        ASSERT_TRUE(WaitUntil([&] { return LockOf(author, id).here; }, kDocumentWait));
        for (std::size_t i = 0; i < contents.size(); ++i)
            ASSERT_NO_FATAL_FAILURE(
                UploadVersion(author, id, static_cast<std::uint32_t>(i + 1), contents[i]));
        auto unlock = std::make_unique<Action>();
        unlock->SetUnlock(author.pump().NewOwnerID(), 1, {id});
        ASSERT_TRUE(author.pump().EnqueueAction(std::move(unlock), true));
        author.pump().PostPumpActions();
        ASSERT_TRUE(WaitForLock(author, id, {}));
        ASSERT_TRUE(Settles(author.app));
    }

    // The id of the document of that name in the window's engine, once it
    // is there (0 when it never came).
    static std::int64_t FindDocument(UserWindow& window, const std::string& name)
    {
        std::int64_t found = 0;
        WaitUntil(
            [&] {
                return ForEachDocument(window,
                                       [&](std::int64_t id, const VellumcrestDocument& document) {
                                           if (document.GetDocumentName() == name)
                                               found = id;
                                       }) &&
                       found != 0;
            },
            kDocumentWait);
        return found;
    }

    // Calls visit with each document the window's engine holds, and its id;
    // false when the engine could not list them.
    static bool ForEachDocument(UserWindow& window,
                                const std::function<void(std::int64_t, const VellumcrestDocument&)>& visit)
    {
        std::vector<std::int64_t> ids;
        if (!window.client().get_object_ids(1, ids))
            return false;
        for (const std::int64_t id : ids) {
            vellumcrest_object_info info;
            if (!window.client().get_object_info(id, vellumcrest_object_info::kHeaderObject, info) ||
                !info.has(vellumcrest_object_info::kHeaderObject))
                continue;
            if (const auto* document = dynamic_cast<const VellumcrestDocument*>(info.get_header_object()))
                visit(id, *document);
        }
        return true;
    }

    // The document's lock as the window's engine sees it.
    struct LockSeen
    {
        bool here = false;
        bool elsewhere = false;
        std::string holder;
        bool operator==(const LockSeen&) const = default;
    };
    static LockSeen LockOf(UserWindow& window, std::int64_t id)
    {
        vellumcrest_object_info info;
        if (!window.client().get_object_info(id, vellumcrest_object_info::kLock, info))
            return {};
        return {info.is_locked_locally, info.is_locked_remotely, info.lock_user_name};
    }
    static bool WaitForLock(UserWindow& window, std::int64_t id, const LockSeen& expected)
    {
        return WaitUntil([&] { return LockOf(window, id) == expected; }, kDocumentWait);
    }

    // The document's newest complete version as a restore gets it: its
    // content downloaded first when the window's copy lacks it, then rebuilt.
    static QByteArray RestoredNewest(UserWindow& window, std::int64_t id)
    {
        CDocInterface::FollowUps none;
        window.documents().ConfirmDownloadContent({id}, false, true, false, none);
        vellumcrest_object_info info;
        EXPECT_TRUE(WaitUntil(
            [&] {
                return window.client().get_object_info(id, vellumcrest_object_info::kVersionSummary, info) &&
                       !info.is_unsynchronized && !info.is_synchronizing;
            },
            kDocumentWait * 4));
        CollectingOutputStream::record output;
        bool download_needed = true;
        EXPECT_TRUE(window.client().reconstruct_version(id, info.last_complete_version_id, false,
                                                        collecting_outputs(&output), nullptr, 0, nullptr,
                                                        download_needed));
        EXPECT_FALSE(download_needed);
        return QByteArray(reinterpret_cast<const char*>(output.bytes.data()),
                          static_cast<qsizetype>(output.bytes.size()));
    }

    // The content of the document's newest complete version, once the
    // window's engine has one, as the window rebuilds it.
    static std::string NewestContent(UserWindow& window, std::int64_t id)
    {
        vellumcrest_object_info info;
        const bool complete = WaitUntil(
            [&] {
                info.clear();
                return window.client().get_object_info(id, vellumcrest_object_info::kVersionSummary, info) &&
                       info.last_complete_version_id != 0 && !info.is_uploading;
            },
            kDocumentWait);
        EXPECT_TRUE(complete);
        if (!complete)
            return {};
        CollectingOutputStream::record output;
        bool download_needed = true;
        EXPECT_TRUE(window.client().reconstruct_version(id, info.last_complete_version_id, false,
                                                        collecting_outputs(&output), nullptr, 0, nullptr,
                                                        download_needed));
        return std::string(output.bytes.begin(), output.bytes.end());
    }

    // The rows of the documents list, selected as the user would.
    static void SelectRows(UserWindow& window, const std::vector<std::int64_t>& ids)
    {
        documents::CDocView* view = window.wiring().Panes().DocumentsPane();
        ASSERT_NE(view, nullptr);
        window.documents().DisplayDocument(ids);
        for (const std::int64_t id : ids)
            ASSERT_GE(view->FindRow(id), 0) << "no row for " << id;
        view->SelectRows(ids);
    }

    // The user's working folder.
    QString WorkFolder(const std::string& user) const
    {
        return QString::fromStdString(data_.path().string()) + "/" + QString::fromStdString(user) +
               " - office/work/";
    }

    // A file of the content written in the user's working folder; its path.
    QString WriteWorkFile(const std::string& user, const QString& name, const QByteArray& content) const
    {
        const QString path = WorkFolder(user) + name;
        EXPECT_TRUE(QDir().mkpath(WorkFolder(user)));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }

    // The author, who holds the document locked, uploads the version. The
    // version is complete with its last chunk's answer; the upload ends
    // after it, and only then does the object take the next version request
    // or an unlock that would not cut it short.
    void UploadVersion(UserWindow& author, std::int64_t id, std::uint32_t version, const QByteArray& content)
    {
        ASSERT_NO_FATAL_FAILURE(QueueVersionUpload(author, id, QStringLiteral("upload %1.txt").arg(version),
                                                   content, true, "version " + std::to_string(version)));
        ASSERT_TRUE(WaitUntil(
            [&] {
                vellumcrest_object_info now;
                return author.client().get_object_info(id, vellumcrest_object_info::kVersionSummary, now) &&
                       now.last_complete_version_id == version && !now.is_uploading;
            },
            kDocumentWait));
        EXPECT_TRUE(Settles(author.app));
    }

    // The author, who holds the document locked, writes the content to the
    // work file of that name and queues its check-in as the next version:
    // the version's creation (its size, and the description when one is
    // given), then the upload, which keeps the lock or lets it go with the
    // version.
    void QueueVersionUpload(UserWindow& author, std::int64_t id, const QString& file_name,
                            const QByteArray& content, bool keep_lock, const std::string& description = {})
    {
        ASSERT_TRUE(QDir().mkpath(WorkFolder(author.user)));
        const QString path = WorkFolder(author.user) + file_name;
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(content);
        }
        vellumcrest_object_info info;
        ASSERT_TRUE(author.client().get_object_info(id, vellumcrest_object_info::kVersionSummary, info));
        auto metadata = std::make_unique<VellumcrestDocumentVersionMetadata>();
        metadata->Size = static_cast<std::uint64_t>(content.size());
        if (!description.empty())
            metadata->Description = description;
        const std::uint32_t owner = author.pump().NewOwnerID();
        auto create = std::make_unique<Action>();
        create->SetCreateVersion(owner, 1, id, info.timestamp, 1, info.last_complete_version_id,
                                 std::move(metadata), nullptr, true);
        vc::platform::File file(::open(path.toStdString().c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(file.is_open());
        auto source = std::make_unique<FileConstructorInputStream>(
            64 * 1024, 0, static_cast<std::uint64_t>(id), 0, std::make_unique<OutputStreamArray>(),
            path.toStdString(), std::move(file), false);
        auto send = std::make_unique<Action>();
        send->SetUploadVersion(owner, 1, id, 0, false, std::move(source), path, keep_lock, false, false,
                               true);
        ASSERT_TRUE(author.pump().EnqueueAction(std::move(create), true));
        ASSERT_TRUE(author.pump().EnqueueAction(std::move(send), true));
        author.pump().PostPumpActions();
    }
};

} // namespace vc::test

// The documents controller in the program's window against the stand-in
// office: a document alice checked out keeps its work file over a
// disconnect, packed into her encrypted local state and back on disk,
// identical, at her next login, while a read-only copy does not survive the
// disconnect; an offline start hands the controller the change stamps the
// local database last knew, so the filter cache the last session stored is
// used.
#include "engine/foundation/utilities/vellumcrest_utilities_files.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "support/share_list_samples.h"
#include "support/ui/content_checksums.h"
#include "support/ui/window_over_office.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/state/doc_state.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

namespace vc::app {
namespace documents_over_office_test {

constexpr std::uint32_t kDocumentKind = 1;

QByteArray ReadWorkFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteWorkFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// alice's documents as she made them in her first session.
struct MadeDocuments
{
    std::int64_t checked_out = 0;
    std::int64_t read_only = 0;
};

// Creates two documents shared with the user alone, the first locked by the
// creation, through the request pump as the program's commands do; waits
// until the engine stores both and holds the first's lock.
MadeDocuments CreateDocuments(MainFrameWiring& wiring, const std::string& user)
{
    // The user's welcome document is there already.
    std::vector<std::int64_t> before;
    EXPECT_TRUE(wiring.Engine().get_object_ids(kDocumentKind, before));
    // The share list is encrypted for the user's newest key the office stamped.
    std::unique_ptr<vellumcrest_user> current;
    EXPECT_TRUE(wiring.Engine().get_current_user(current) && current && current->get_key_set_count() > 0);
    if (!current || current->get_key_set_count() == 0)
        return {};
    const std::int64_t key_timestamp = current->get_key_set(current->get_key_set_count() - 1).timestamp;
    const char* names[2] = {"budget.xls", "minutes.txt"};
    std::vector<CreateObjectEntry> entries(2);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto header = std::make_unique<VellumcrestDocument>();
        header->SetDocumentName(names[i]);
        header->SetPathFolders({"Plans"});
        std::vector<std::string> key;
        VellumcrestDocument::BuildUniqueIDFolders(header->GetDocumentName(), header->GetPathFolders(), key);
        auto& p = entries[i].fields;
        EXPECT_TRUE(wiring.Engine().make_object_unique_id(p.unique_id, key));
        p.user_directory_timestamp = key_timestamp;
        p.object_kind = kDocumentKind;
        p.lock_after_creation = i == 0;
        p.share_list = test::make_share_list({{user, 4095}});
        p.first_version_value = kDocumentKind;
        entries[i].header = std::move(header);
        entries[i].metadata = std::make_unique<VellumcrestDocumentMetadata>();
    }
    auto create = std::make_unique<Action>();
    create->SetCreateObjects(0, kDocumentKind, std::move(entries), false);
    shell::ActionPump& pump = wiring.Central().Pump();
    EXPECT_TRUE(pump.EnqueueAction(std::move(create), true));
    pump.PostPumpActions();
    // The answer goes to the session; what it leaves is the stored objects.
    MadeDocuments made;
    const bool stored = test::WaitUntil(
        [&] {
            std::vector<std::int64_t> ids;
            if (!wiring.Engine().get_object_ids(kDocumentKind, ids) || ids.size() != before.size() + 2)
                return false;
            for (const std::int64_t id : ids) {
                if (std::find(before.begin(), before.end(), id) != before.end())
                    continue;
                vellumcrest_object_info info;
                if (!wiring.Engine().get_object_info(id, vellumcrest_object_info::kLock, info))
                    return false;
                (info.is_locked_locally ? made.checked_out : made.read_only) = id;
            }
            return made.checked_out != 0 && made.read_only != 0;
        },
        test::kWindowLoginWait);
    EXPECT_TRUE(stored) << "the office created both documents and locked the first";
    return made;
}

class DocumentsOverOffice : public test::WindowOverProvisionedOffice
{
protected:
    void SetUp() override
    {
        WindowOverProvisionedOffice::SetUp();
        ProvisionOffice("office", {{"alice", true}});
    }

    // A later login of the user: the connect dialog answered, the script gone
    // before the session starts, so that a store dialog still showing after
    // its first second is no window beyond the script.
    bool LoginAgain(CClientApp& app, const std::string& user)
    {
        WriteOfficeProfile(user, office_name_.c_str(), office_->port());
        MainFrameWiring& wiring = *app.Wiring();
        wiring.Client().get_crypto_manager().set_passphrase_hash_clock(&test::FakeClock::tick);
        {
            test::ModalScript script;
            test::AnswerConnectDialog(script, QString::fromStdString(ChosenPassphrase(user)));
            Run(app, shell::CMainFrameSession::kConnectCommand);
            if (!test::WaitUntil([&] { return script.finished(); }, test::kWindowLoginWait))
                return false;
        }
        return Settles(app) && wiring.Data().IsOnline(true);
    }

    // A later offline start of the user, from the connect dialog.
    bool StartOffline(CClientApp& app, const std::string& user)
    {
        WriteOfficeProfile(user, office_name_.c_str(), office_->port());
        MainFrameWiring& wiring = *app.Wiring();
        wiring.Client().get_crypto_manager().set_passphrase_hash_clock(&test::FakeClock::tick);
        test::ModalScript script;
        test::AnswerConnectDialog(script, QString::fromStdString(ChosenPassphrase(user)), true);
        Run(app, shell::CMainFrameSession::kConnectCommand);
        return test::WaitUntil([&] { return wiring.Data().IsOffline(true); }, test::kWindowLoginWait);
    }
};

TEST_F(DocumentsOverOffice, ACheckedOutWorkFileSurvivesTheDisconnectEncryptedAndAReadOnlyCopyDoesNot)
{
    QByteArray content;
    for (int i = 0; i < 300000; ++i)
        content.append(static_cast<char>(i * 7 + i / 251));
    QString edited;
    QString viewed;
    MadeDocuments made;
    WindowSession("alice", [&](CClientApp& app, test::ModalScript&, test::ScriptedPrompter& prompter) {
        MainFrameWiring& wiring = *app.Wiring();
        const QString work = wiring.Folders().GetWorkingFolder(true);
        ASSERT_FALSE(work.isEmpty());
        edited = work + "budget.xls";
        viewed = work + "minutes.txt";
        made = CreateDocuments(wiring, "alice");
        // The disconnect asks about the checked-out document.
        prompter.Answer(PromptAnswer::Yes);
        ASSERT_NE(made.checked_out, 0);
        // The answer reached the session before the work entries are made.
        ASSERT_TRUE(SettlesAfterLogin(app));
        ASSERT_TRUE(WriteWorkFile(edited, content));
        ASSERT_TRUE(WriteWorkFile(viewed, "read only"));
        // A viewing copy is read-only; a writable one would be the user's
        // own file, offered for import at the disconnect.
        ASSERT_TRUE(SetFileReadOnly(viewed.toStdString(), true));
        CDocState& state = wiring.DocInterface().GetStateObject();
        state.AddWork(made.checked_out, 1, true, edited.toStdString(), {});
        // Its checksum list as the program records it when it writes the copy.
        state.AddWork(made.read_only, 1, false, viewed.toStdString(), test::ChecksumsOf("read only"));
    });
    ASSERT_FALSE(HasFatalFailure());
    // The session end packed the checked-out copy into the local state and
    // wiped both copies.
    EXPECT_TRUE(test::WaitUntil([&] { return !QFile::exists(edited) && !QFile::exists(viewed); },
                                test::kWindowLoginWait))
        << "no work file stays in clear after the disconnect";

    test::ScriptedPrompter prompter;
    CClientApp app(prompter);
    ASSERT_TRUE(app.InitInstance());
    ASSERT_TRUE(LoginAgain(app, "alice"));
    EXPECT_TRUE(test::WaitUntil([&] { return QFile::exists(edited); }, test::kWindowLoginWait));
    EXPECT_EQ(ReadWorkFile(edited), content);
    EXPECT_FALSE(QFile::exists(viewed)) << "a read-only copy is not kept over an orderly stop";
    // The lock held: the restoration keeps the checked-out copy and asks nothing.
    bool locked = false;
    EXPECT_TRUE(app.Wiring()->DocInterface().GetStateObject().GetWorkLocked(made.checked_out, locked));
    EXPECT_TRUE(locked);
    EXPECT_FALSE(app.Wiring()->DocInterface().GetStateObject().HasWork(made.read_only));
    EXPECT_TRUE(prompter.asked().empty());
    prompter.Answer(PromptAnswer::Yes);
    EXPECT_TRUE(Disconnect(app)) << ConnectionPane(app).toStdString();
    EXPECT_TRUE(test::WaitUntil([&] { return !QFile::exists(edited); }, test::kWindowLoginWait))
        << "secured again at the second session's end";
    app.ExitInstance(0);
}

TEST_F(DocumentsOverOffice, AnOfflineStartUsesTheFilterCacheOfTheLastOnlineSession)
{
    // A document created online moves the office's change stamp on.
    WindowSession("alice", [](CClientApp& app, test::ModalScript&, test::ScriptedPrompter& prompter) {
        MainFrameWiring& wiring = *app.Wiring();
        ASSERT_NE(CreateDocuments(wiring, "alice").read_only, 0);
        // The disconnect asks about the document the creation locked.
        prompter.Answer(PromptAnswer::Yes);
        ASSERT_TRUE(SettlesAfterLogin(app));
    });
    ASSERT_FALSE(HasFatalFailure());

    test::ScriptedPrompter prompter;
    CClientApp app(prompter);
    ASSERT_TRUE(app.InitInstance());
    ASSERT_TRUE(StartOffline(app, "alice"));
    MainFrameWiring& wiring = *app.Wiring();
    std::uint64_t object_timestamp = 0;
    std::uint64_t private_data_timestamp = 0;
    ASSERT_TRUE(wiring.Engine().get_last_known_timestamps(object_timestamp, private_data_timestamp));
    const CDocState::CachedFilters& stored = wiring.DocInterface().GetStateObject().GetFilterCache();
    EXPECT_EQ(stored.first_marker, static_cast<std::int64_t>(object_timestamp));
    EXPECT_EQ(stored.second_marker, static_cast<std::int64_t>(private_data_timestamp));
    EXPECT_NE(object_timestamp, 0u) << "the online session left stamps behind";
    EXPECT_EQ(wiring.DocInterface().InitialFilterCache(), &stored)
        << "the offline start hands the controller the stamps the local database last knew";
    EXPECT_TRUE(Disconnect(app)) << ConnectionPane(app).toStdString();
    app.ExitInstance(0);
}

} // namespace documents_over_office_test
} // namespace vc::app

// Sharing and Versions between users over the stand-in office: each runs
// its lock, the step after the lock and the change through the real
// office, with the dialogs scripted in the window (alice's choices), and
// bob's client sees the outcome.
#include "documents_over_office.h"
#include "engine/objects/snapshots/vellumcrest_object_version_info.h"
#include "engine/storage/streams/vellumcrest_data_streams_file_input.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/components/users_tree/users_tree_defs.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/sharing/doc_security_dlg.h"
#include "ui/documents/sharing/share_list_editor.h"
#include "ui/shell/actions/action_pump.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <fcntl.h>

namespace vc::test::sharing_versions_over_office_test {
namespace {

constexpr const char* kNewDescription = "the first draft, as agreed";

class SharingVersionsOverOffice : public DocumentsOverOffice
{
protected:
    static std::uint32_t CurrentVersion(UserWindow& window, std::int64_t id)
    {
        vellumcrest_object_info info;
        if (!window.client().get_object_info(id, vellumcrest_object_info::kVersionSummary, info))
            return 0;
        return info.current_version_id;
    }

    static bool SharedWith(UserWindow& window, std::int64_t id, const std::string& user)
    {
        vellumcrest_object_info info;
        return window.client().get_object_info(id, vellumcrest_object_info::kShareList, info) &&
               info.share_list.contains(user);
    }

    // The author, who holds the document locked, uploads the next version.
    void UploadVersion(UserWindow& author, std::int64_t id, int version)
    {
        const QByteArray content = QByteArray("Plan as of version ") + QByteArray::number(version) + "\n";
        ASSERT_TRUE(QDir().mkpath(WorkFolder(author.user)));
        const QString path = WorkFolder(author.user) + QStringLiteral("upload %1.txt").arg(version);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(content);
        }
        vellumcrest_object_info info;
        ASSERT_TRUE(author.client().get_object_info(id, vellumcrest_object_info::kVersionSummary, info));
        auto metadata = std::make_unique<VellumcrestDocumentVersionMetadata>();
        metadata->Size = static_cast<std::uint64_t>(content.size());
        metadata->Description = "version " + std::to_string(version);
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
        send->SetUploadVersion(owner, 1, id, 0, false, std::move(source), path, true, false, false, true);
        ASSERT_TRUE(author.pump().EnqueueAction(std::move(create), true));
        ASSERT_TRUE(author.pump().EnqueueAction(std::move(send), true));
        author.pump().PostPumpActions();
        // The version is complete with its last chunk's answer; the upload
        // ends after it, and only then does the object take the next
        // version request or an unlock that would not cut it short.
        ASSERT_TRUE(WaitUntil(
            [&] {
                vellumcrest_object_info now;
                return author.client().get_object_info(id, vellumcrest_object_info::kVersionSummary, now) &&
                       now.last_complete_version_id == static_cast<std::uint32_t>(version) &&
                       !now.is_uploading;
            },
            kDocumentWait));
        EXPECT_TRUE(Settles(author.app));
    }
};

TEST_F(SharingVersionsOverOffice, AliceAddsBobAsReaderAndBobsClientListsTheDocument)
{
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    const std::int64_t plan =
        MakeDocuments(*alice, {{"Plan.txt", {"Projects"}, {{"alice", kManager}}}}).at(0);
    ASSERT_NE(plan, 0);
    int dialogs = 0;
    alice->wiring().DocumentDialogsPort().SetEditDialogs(nullptr, [&dialogs](DocSecurityDlgParams& params) {
        ++dialogs;
        EXPECT_FALSE(params.read_only);
        EXPECT_EQ(params.edit_mode, 0u);
        EXPECT_EQ(params.folder_path, QStringList{"Projects"});
        params.share_list->set_share("bob", kReader);
        return kIdOk;
    });

    SelectRows(*alice, {plan});
    alice->documents().EditDocumentShareListCommand();
    // The lock, the step after it and the change all pass the office; the
    // change releases the lock the edit took.
    EXPECT_TRUE(WaitUntil([&] { return SharedWith(*alice, plan, "bob"); }, kDocumentWait));
    EXPECT_TRUE(WaitForLock(*alice, plan, {}));
    EXPECT_TRUE(Settles(alice->app));
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(alice->prompter.asked().empty());

    std::unique_ptr<UserWindow> bob = OpenWindow("bob");
    EXPECT_EQ(FindDocument(*bob, "Plan.txt"), plan);
    EXPECT_TRUE(SharedWith(*bob, plan, "bob"));
    CloseWindow(bob);
    CloseWindow(alice);
}

TEST_F(SharingVersionsOverOffice, BobOnlineSeesTheDocumentComeWhenAliceAddsHimAndGoWhenSheTakesHimOff)
{
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    std::unique_ptr<UserWindow> bob = OpenWindow("bob");
    const std::int64_t plan =
        MakeDocuments(*alice, {{"Plan.txt", {"Projects"}, {{"alice", kManager}}}}).at(0);
    ASSERT_NE(plan, 0);
    documents::CDocView* bobs_pane = bob->wiring().Panes().DocumentsPane();
    ASSERT_NE(bobs_pane, nullptr);
    EXPECT_LT(bobs_pane->FindRow(plan), 0);

    const struct
    {
        const char* step;
        bool bob_reads;
    } steps[] = {{"bob added", true}, {"bob taken off", false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        alice->wiring().DocumentDialogsPort().SetEditDialogs(nullptr, [&step](DocSecurityDlgParams& params) {
            if (step.bob_reads)
                params.share_list->set_share("bob", kReader);
            else
                params.share_list->remove("bob");
            return kIdOk;
        });
        SelectRows(*alice, {plan});
        alice->documents().EditDocumentShareListCommand();
        EXPECT_TRUE(
            WaitUntil([&] { return SharedWith(*alice, plan, "bob") == step.bob_reads; }, kDocumentWait));
        EXPECT_TRUE(WaitForLock(*alice, plan, {}));
        EXPECT_TRUE(Settles(alice->app));
        // Without a new login.
        EXPECT_TRUE(
            WaitUntil([&] { return (bobs_pane->FindRow(plan) >= 0) == step.bob_reads; }, kDocumentWait))
            << "a row for the document in bob's pane: " << step.bob_reads;
        vellumcrest_object_info info;
        EXPECT_EQ(bob->client().get_object_info(plan, 0, info), step.bob_reads);
    }
    EXPECT_TRUE(alice->prompter.asked().empty());
    EXPECT_TRUE(bob->prompter.asked().empty());
    CloseWindow(bob);
    CloseWindow(alice);
}

TEST_F(SharingVersionsOverOffice, AliceGivesBobAuthorOnTheSharingPageAndBobMayLockTheDocument)
{
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    const std::int64_t plan =
        MakeDocuments(*alice, {{"Plan.txt", {"Projects"}, {{"alice", kManager}}}}).at(0);
    ASSERT_NE(plan, 0);
    {
        ModalScript script;
        script.Expect(QStringLiteral("Vellumcrest - Document Sharing"))
            .Run([](QWidget* modal) {
                CUsersTreeCtrl& tree = static_cast<CDocSecurityDlg*>(modal)->Editor().Tree();
                tree.SetCurrentItem(tree.FindUserItem("bob"));
                ASSERT_NE(tree.GetCurrentItem(), nullptr);
                EXPECT_TRUE(tree.OnCommand(users_tree::kCommandAuthor));
                // The tree's change report marks the page.
                QCoreApplication::sendPostedEvents();
            })
            .Press(QStringLiteral("OK"));
        // Bob's key is not signed: alice shares with him all the same.
        script.Expect(QStringLiteral("Vellumcrest - Key Trust Warning")).Press(QStringLiteral("OK"));
        script.Expect(QStringLiteral("Vellumcrest - Untrusted Users")).Press(QStringLiteral("Ignore"));
        alice->prompter.Answer(PromptAnswer::Yes);
        SelectRows(*alice, {plan});
        alice->documents().EditDocumentShareListCommand();
        EXPECT_TRUE(WaitUntil([&] { return SharedWith(*alice, plan, "bob"); }, kDocumentWait));
        EXPECT_TRUE(WaitForLock(*alice, plan, {}));
        EXPECT_TRUE(Settles(alice->app));
        EXPECT_TRUE(script.finished());
    }
    {
        // Opened again, the page shows what the office holds now.
        ModalScript script;
        vellumcrest_object_share_list shown;
        script.Expect(QStringLiteral("Vellumcrest - Document Sharing"))
            .Run([&shown](QWidget* modal) {
                static_cast<CDocSecurityDlg*>(modal)->Editor().GetShareList(shown);
            })
            .Press(QStringLiteral("Cancel"));
        SelectRows(*alice, {plan});
        alice->documents().EditDocumentShareListCommand();
        EXPECT_TRUE(WaitUntil([&] { return script.finished(); }, kDocumentWait));
        EXPECT_TRUE(WaitForLock(*alice, plan, {}));
        EXPECT_TRUE(Settles(alice->app));
        std::int32_t word = 0;
        EXPECT_TRUE(shown.get_permissions("bob", word));
        EXPECT_EQ(word, kAuthor);
    }
    ASSERT_EQ(alice->prompter.asked().size(), 1u);
    EXPECT_EQ(alice->prompter.asked()[0].text,
              QStringLiteral("Are you sure you want to share with untrusted users?"));
    CloseWindow(alice);

    std::unique_ptr<UserWindow> bob = OpenWindow("bob");
    ASSERT_EQ(FindDocument(*bob, "Plan.txt"), plan);
    vellumcrest_object_info info;
    ASSERT_TRUE(bob->client().get_object_info(plan, vellumcrest_object_info::kShareList, info));
    std::int32_t word = 0;
    EXPECT_TRUE(info.share_list.get_permissions("bob", word));
    EXPECT_EQ(word, 499);
    EXPECT_TRUE(bob->documents().CheckOutDocuments({plan}, 0));
    EXPECT_TRUE(WaitUntil([&] { return LockOf(*bob, plan).here; }, kDocumentWait));
    EXPECT_TRUE(Settles(bob->app));
    CloseWindow(bob);
}

TEST_F(SharingVersionsOverOffice, AliceDescribesVersionOneAndRollsBackToTwoAndBobSeesIt)
{
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    const std::int64_t plan =
        MakeDocuments(*alice, {{"Plan.txt", {"Projects"}, {{"alice", kManager}, {"bob", kReader}}}}).at(0);
    ASSERT_NE(plan, 0);
    EXPECT_TRUE(alice->documents().CheckOutDocuments({plan}, 0));
    ASSERT_TRUE(WaitUntil([&] { return LockOf(*alice, plan).here; }, kDocumentWait));
    for (int version = 1; version <= 3; ++version)
        UploadVersion(*alice, plan, version);
    // The lock goes again: Versions takes its own.
    auto unlock = std::make_unique<Action>();
    unlock->SetUnlock(alice->pump().NewOwnerID(), 1, {plan});
    ASSERT_TRUE(alice->pump().EnqueueAction(std::move(unlock), true));
    alice->pump().PostPumpActions();
    ASSERT_TRUE(WaitForLock(*alice, plan, {}));
    ASSERT_TRUE(Settles(alice->app));

    int dialogs = 0;
    alice->wiring().DocumentDialogsPort().SetEditDialogs(
        [&dialogs](DocVersionsDlgParams& params) {
            ++dialogs;
            EXPECT_FALSE(params.read_only);
            for (int i = 0; i < params.info->versions.GetSize(); ++i) {
                vellumcrest_object_version_info* version = params.info->versions[i];
                auto* metadata =
                    dynamic_cast<VellumcrestDocumentVersionMetadata*>(version->metadata_object.get());
                if (version->version_id == 1 && metadata != nullptr) {
                    metadata->Description = kNewDescription;
                    params.changed_versions.push_back(1);
                }
            }
            params.rollback_point = 3;
            return kIdOk;
        },
        nullptr);
    EXPECT_TRUE(alice->documents().EditDocumentVersions(plan, false, nullptr));
    EXPECT_TRUE(WaitUntil([&] { return CurrentVersion(*alice, plan) == 2; }, kDocumentWait));
    EXPECT_TRUE(WaitForLock(*alice, plan, {}));
    EXPECT_TRUE(Settles(alice->app));
    EXPECT_EQ(dialogs, 1);

    std::unique_ptr<UserWindow> bob = OpenWindow("bob");
    ASSERT_EQ(FindDocument(*bob, "Plan.txt"), plan);
    EXPECT_TRUE(WaitUntil([&] { return CurrentVersion(*bob, plan) == 2; }, kDocumentWait));
    vellumcrest_object_info info;
    ASSERT_TRUE(bob->client().get_object_info(
        plan, vellumcrest_object_info::kVersions | vellumcrest_object_info::kVersionMetadata, info));
    std::string description;
    for (int i = 0; i < info.versions.GetSize(); ++i)
        if (info.versions[i]->version_id == 1)
            if (const auto* metadata = dynamic_cast<const VellumcrestDocumentVersionMetadata*>(
                    info.versions[i]->metadata_object.get()))
                description = metadata->Description.str();
    EXPECT_EQ(description, kNewDescription);
    CloseWindow(bob);
    CloseWindow(alice);
}

} // namespace
} // namespace vc::test::sharing_versions_over_office_test

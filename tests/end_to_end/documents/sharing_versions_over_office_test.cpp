// Sharing and Versions between users over the stand-in office: each runs
// its lock, the step after the lock and the change through the real
// office, with the dialogs scripted in the window (alice's choices), and
// bob's client sees the outcome.
#include "documents_over_office.h"
#include "engine/objects/snapshots/vellumcrest_object_version_info.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/components/users_tree/users_tree_defs.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/sharing/doc_security_dlg.h"
#include "ui/documents/sharing/share_list_editor.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace vc::test::sharing_versions_over_office_test {
namespace {

// Lets alice change a document's share list or its versions and checks the outcome in her client
// and, in a separate window, in bob's. An edit starts from a command, takes its choices from a
// scripted handler or from the real dialog driven by ModalScript, and then has to reach the
// office. The tests therefore wait in a fixed order: for the changed data, for the lock to go, and
// for the application to settle. Counts of dialogs and prompts are read after that, when a late
// one would already show. This text is written in the versions test and compared again in bob's
// copy.
constexpr const char* kNewDescription = "the first draft, as agreed";

class SharingVersionsOverOffice : public DocumentsOverOffice
{
protected:
    // Gives 0 when the client cannot supply the document, so a wait for a certain version simply
    // goes on polling.
    static std::uint32_t CurrentVersion(UserWindow& window, std::int64_t id)
    {
        vellumcrest_object_info info;
        if (!window.client().get_object_info(id, vellumcrest_object_info::kVersionSummary, info))
            return 0;
        return info.current_version_id;
    }

    // Tests only that the user has an entry, not which permission it carries. False means either
    // no entry or a failed lookup.
    static bool SharedWith(UserWindow& window, std::int64_t id, const std::string& user)
    {
        vellumcrest_object_info info;
        return window.client().get_object_info(id, vellumcrest_object_info::kShareList, info) &&
               info.share_list.contains(user);
    }
};

TEST_F(SharingVersionsOverOffice, AliceAddsBobAsReaderAndBobsClientListsTheDocument)
{
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    const std::int64_t plan =
        MakeDocuments(*alice, {{"Plan.txt", {"Projects"}, {{"alice", kManager}}}}).at(0);
    ASSERT_NE(plan, 0);
    // Declared before the handler that captures it by reference, since the handler runs later,
    // during the command.
    int dialogs = 0;
    // The first argument is the handler for the versions dialog, the second the one for sharing.
    // Only the sharing one is needed here.
    alice->wiring().DocumentDialogsPort().SetEditDialogs(nullptr, [&dialogs](DocSecurityDlgParams& params) {
        ++dialogs;
        EXPECT_FALSE(params.read_only);
        EXPECT_EQ(params.edit_mode, 0u);
        EXPECT_EQ(params.folder_path, QStringList{"Projects"});
        // Edits the list that the parameters point to; returning kIdOk then accepts it as the OK
        // button would.
        params.share_list->set_share("bob", kReader);
        return kIdOk;
    });

    // The command takes no id and works on the selected rows, so the selection has to come first.
    SelectRows(*alice, {plan});
    alice->documents().EditDocumentShareListCommand();
    // The lock, the step after it and the change all pass the office; the
    // change releases the lock the edit took.
    EXPECT_TRUE(WaitUntil([&] { return SharedWith(*alice, plan, "bob"); }, kDocumentWait));
    // The empty value describes a document that nobody has locked.
    EXPECT_TRUE(WaitForLock(*alice, plan, {}));
    EXPECT_TRUE(Settles(alice->app));
    EXPECT_EQ(dialogs, 1);
    // No question is expected with the scripted handler, unlike the run through the real dialog
    // further down, which asks about untrusted users.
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
    // A negative row means the pane does not list the document. This is the starting point that
    // the first step has to change.
    EXPECT_LT(bobs_pane->FindRow(plan), 0);

    // The order matters: the second step takes off the entry that the first one added.
    const struct
    {
        const char* step;
        bool bob_reads;
    } steps[] = {{"bob added", true}, {"bob taken off", false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        // Set anew in each pass, so that the handler follows the current step.
        alice->wiring().DocumentDialogsPort().SetEditDialogs(nullptr, [&step](DocSecurityDlgParams& params) {
            if (step.bob_reads)
                params.share_list->set_share("bob", kReader);
            else
                params.share_list->remove("bob");
            return kIdOk;
        });
        SelectRows(*alice, {plan});
        alice->documents().EditDocumentShareListCommand();
        // Comparing with bob_reads lets one wait serve both directions: for the entry to appear,
        // then for it to vanish.
        EXPECT_TRUE(
            WaitUntil([&] { return SharedWith(*alice, plan, "bob") == step.bob_reads; }, kDocumentWait));
        EXPECT_TRUE(WaitForLock(*alice, plan, {}));
        EXPECT_TRUE(Settles(alice->app));
        // Without a new login.
        EXPECT_TRUE(
            WaitUntil([&] { return (bobs_pane->FindRow(plan) >= 0) == step.bob_reads; }, kDocumentWait))
            << "a row for the document in bob's pane: " << step.bob_reads;
        vellumcrest_object_info info;
        // Bob's client must agree with his pane: the lookup succeeds while he may read the
        // document and fails once he is taken off.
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
        // The script is filled before the command runs, because the dialogs open while the command
        // is being carried out.
        ModalScript script;
        script.Expect(QStringLiteral("Vellumcrest - Document Sharing"))
            .Run([](QWidget* modal) {
                CUsersTreeCtrl& tree = static_cast<CDocSecurityDlg*>(modal)->Editor().Tree();
                // The command below acts on the current item, so bob has to be selected first. The
                // ASSERT after this line leaves only the lambda, not the test.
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
        // Queued ahead for the question about untrusted users, whose text is checked after both
        // dialog runs.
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
        // Filled while the page is open and read after Cancel has closed it, so it lives outside
        // the handler.
        vellumcrest_object_share_list shown;
        script.Expect(QStringLiteral("Vellumcrest - Document Sharing"))
            .Run([&shown](QWidget* modal) {
                static_cast<CDocSecurityDlg*>(modal)->Editor().GetShareList(shown);
            })
            .Press(QStringLiteral("Cancel"));
        SelectRows(*alice, {plan});
        alice->documents().EditDocumentShareListCommand();
        EXPECT_TRUE(WaitUntil([&] { return script.finished(); }, kDocumentWait));
        // Cancel must leave the document unlocked as well.
        EXPECT_TRUE(WaitForLock(*alice, plan, {}));
        EXPECT_TRUE(Settles(alice->app));
        // Starts at 0, so a missing entry cannot pass for the expected permission.
        std::int32_t word = 0;
        EXPECT_TRUE(shown.get_permissions("bob", word));
        EXPECT_EQ(word, kAuthor);
    }
    // Covers both openings of the page: the second, cancelled one must not have added a question.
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
    // The same permission as above, compared with a plain number, so both checks hold only while
    // kAuthor equals 499.
    EXPECT_EQ(word, 499);
    // The call's result alone does not prove the lock; the wait below confirms that it has arrived
    // in bob's own window.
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
    // The lock goes again after the check-ins: Versions takes its own.
    ASSERT_NO_FATAL_FAILURE(CheckInVersions(
        *alice, plan, {"Plan as of version 1\n", "Plan as of version 2\n", "Plan as of version 3\n"}));

    int dialogs = 0;
    alice->wiring().DocumentDialogsPort().SetEditDialogs(
        [&dialogs](DocVersionsDlgParams& params) {
            ++dialogs;
            EXPECT_FALSE(params.read_only);
            for (int i = 0; i < params.info->versions.GetSize(); ++i) {
                vellumcrest_object_version_info* version = params.info->versions[i];
                // Yields null when a version carries no metadata of this type, which the condition
                // below checks before writing.
                auto* metadata =
                    dynamic_cast<VellumcrestDocumentVersionMetadata*>(version->metadata_object.get());
                if (version->version_id == 1 && metadata != nullptr) {
                    metadata->Description = kNewDescription;
                    // Goes with the edit made in place above: the list names the versions whose
                    // metadata changed, here only version 1.
                    params.changed_versions.push_back(1);
                }
            }
            // The rollback point is the first version to drop, not the one to keep: 3 removes
            // version 3 and leaves 2 as the current one.
            params.rollback_point = 3;
            return kIdOk;
        },
        nullptr);
    // Takes the id directly, so no row has to be selected.
    EXPECT_TRUE(alice->documents().EditDocumentVersions(plan, false, nullptr));
    EXPECT_TRUE(WaitUntil([&] { return CurrentVersion(*alice, plan) == 2; }, kDocumentWait));
    EXPECT_TRUE(WaitForLock(*alice, plan, {}));
    EXPECT_TRUE(Settles(alice->app));
    EXPECT_EQ(dialogs, 1);

    std::unique_ptr<UserWindow> bob = OpenWindow("bob");
    ASSERT_EQ(FindDocument(*bob, "Plan.txt"), plan);
    EXPECT_TRUE(WaitUntil([&] { return CurrentVersion(*bob, plan) == 2; }, kDocumentWait));
    vellumcrest_object_info info;
    // Both flags are needed: the loop reads the version list and the metadata attached to its
    // entries.
    ASSERT_TRUE(bob->client().get_object_info(
        plan, vellumcrest_object_info::kVersions | vellumcrest_object_info::kVersionMetadata, info));
    // Stays empty if version 1 or its metadata is not found, and the comparison below then fails.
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

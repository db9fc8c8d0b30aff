// Deleting, unsharing, marking for deletion, restoring and removing local
// copies between users over the stand-in office: a Manager's delete takes the
// document from everyone (a read-only copy goes with it), a member without
// the delete right only leaves the share list, a mark is the user's own, and
// a removed local copy comes back with a download.
#include "documents_over_office.h"

#include "engine/foundation/utilities/vellumcrest_utilities_files.h"
#include "support/ui/content_checksums.h"
#include "ui/components/session_ports/user_options.h"
#include "ui/documents/model/document_private_data.h"

#include <gtest/gtest.h>

namespace vc::test::deletion_over_office_test {
namespace {

// Each helper asks the client of the window it is given, so a test can put the same question to
// both users and tell a change for everyone from a change for one. Commands take effect in the
// background, so the tests mostly call Idle first and then poll these helpers with WaitUntil.
class DeletionOverOffice : public DocumentsOverOffice
{
protected:
    // A failed header lookup is the only sign used, so an id that was never known counts as gone
    // too. The tests therefore establish that the document exists before they rely on this.
    static bool Gone(UserWindow& window, std::int64_t id)
    {
        vellumcrest_object_info info;
        return !window.client().get_object_info(id, vellumcrest_object_info::kHeaderObject, info);
    }
    // False covers three cases: the lookup fails, there is no private data of this type, or the
    // mark is not set. A false result alone does not prove that the user still has the document.
    static bool HiddenFor(UserWindow& window, std::int64_t id)
    {
        vellumcrest_object_info info;
        if (!window.client().get_object_info(id, vellumcrest_object_info::kPrivateData, info))
            return false;
        const auto* data =
            dynamic_cast<const VellumcrestDocumentPrivateData*>(info.get_private_data_object());
        return data != nullptr && data->Hidden;
    }
    // Waits in two stages: the application settles first, then the data layer must have no
    // transaction running. If the first stage fails, the second is skipped and the result is
    // false.
    static bool Idle(UserWindow& window)
    {
        return Settles(window.app) &&
               WaitUntil([&] { return !window.wiring().Data().IsTransactionRunning(); }, kDocumentWait);
    }
    // Has to be called before the command that asks, because the modal question is answered while
    // that command is still running.
    static void AnswerDeleteQuestion(ModalScript& script)
    {
        script.Expect(QStringLiteral("Vellumcrest - Document Delete")).Press(QStringLiteral("Yes"));
    }
};

TEST_F(DeletionOverOffice, AManagersDeleteTakesTheDocumentFromEveryoneWithItsReadOnlyCopy)
{
    std::unique_ptr<UserWindow> bob = OpenWindow("bob");
    const std::int64_t d =
        MakeDocuments(*bob, {{"D.txt", {"Projects"}, {{"alice", kReader}, {"bob", kManager}}}}).at(0);
    ASSERT_NE(d, 0);
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    ASSERT_EQ(FindDocument(*alice, "D.txt"), d);
    // Alice holds a read-only copy of D, as the program writes it.
    const QString copy = WorkFolder("alice") + QStringLiteral("Projects/D.txt");
    // Opening a QFile for writing does not create missing folders.
    ASSERT_TRUE(QDir().mkpath(WorkFolder("alice") + QStringLiteral("Projects")));
    {
        // The inner scope closes the file, so its bytes are written out before it is made
        // read-only and recorded.
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("read-only copy");
    }
    ASSERT_TRUE(SetFileReadOnly(copy.toStdString(), true));
    // Recorded as version 1 and not locked. The checksums come from the same bytes as the file, so
    // record and copy agree.
    alice->documents().GetStateObject().AddWork(d, 1, false, copy.toStdString(),
                                                ChecksumsOf("read-only copy"));

    // The first Delete only marks D, for bob alone.
    bob->wiring().Central().GetUserOptions().SetItem(&COptions::StoredItems::confirm_document_deletion,
                                                     false);
    SelectRows(*bob, {d});
    EXPECT_TRUE(bob->documents().DeleteCommand(false));
    ASSERT_TRUE(Idle(*bob));
    EXPECT_TRUE(WaitUntil([&] { return HiddenFor(*bob, d); }, kDocumentWait));
    // Checked before the mark, since HiddenFor would also be false if alice had lost the document.
    EXPECT_FALSE(Gone(*alice, d));
    EXPECT_FALSE(HiddenFor(*alice, d));

    // The Delete in his Deleted filter deletes it for everyone.
    bob->documents().SetFilter(108, true, bob->documents().GetCurrentFilter());
    // Selected anew under the Deleted filter. The call below is the same DeleteCommand(false) as
    // before; only the filter and D's mark differ.
    SelectRows(*bob, {d});
    {
        ModalScript script;
        AnswerDeleteQuestion(script);
        EXPECT_TRUE(bob->documents().DeleteCommand(false));
        EXPECT_TRUE(script.finished());
    }
    ASSERT_TRUE(Idle(*bob));
    EXPECT_TRUE(WaitUntil([&] { return Gone(*bob, d) && Gone(*alice, d); }, kDocumentWait));
    // The file gets a wait of its own, as it may disappear later than the document does from
    // alice's client.
    EXPECT_TRUE(WaitUntil([&] { return !QFile::exists(copy); }, kDocumentWait));
    EXPECT_FALSE(alice->documents().GetStateObject().HasWork(d));
    EXPECT_TRUE(alice->prompter.asked().empty());
    CloseWindow(alice);
    CloseWindow(bob);
}

TEST_F(DeletionOverOffice, WithoutTheDeleteRightShiftDeleteOnlyTakesAliceOffTheShareList)
{
    std::unique_ptr<UserWindow> bob = OpenWindow("bob");
    const std::int64_t e =
        MakeDocuments(*bob, {{"E.txt", {"Projects"}, {{"alice", kAuthor}, {"bob", kManager}}}}).at(0);
    ASSERT_NE(e, 0);
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    ASSERT_EQ(FindDocument(*alice, "E.txt"), e);
    SelectRows(*alice, {e});
    {
        ModalScript script;
        AnswerDeleteQuestion(script);
        EXPECT_TRUE(alice->documents().DeleteCommand(true));
        EXPECT_TRUE(script.finished());
    }
    ASSERT_TRUE(Idle(*alice));
    EXPECT_TRUE(WaitUntil([&] { return Gone(*alice, e); }, kDocumentWait));
    // Alice losing E would look the same after a full delete. Bob's share list shows the
    // difference: he can still read E and she no longer can.
    EXPECT_TRUE(WaitUntil(
        [&] {
            vellumcrest_object_info info;
            return bob->client().get_object_info(e, vellumcrest_object_info::kShareList, info) &&
                   !info.share_list.can_read("alice") && info.share_list.can_read("bob");
        },
        kDocumentWait));
    EXPECT_FALSE(Gone(*bob, e));
    CloseWindow(alice);
    CloseWindow(bob);
}

TEST_F(DeletionOverOffice, AlicesMarkIsHerOwnAndHerRestoreBringsTheDocumentBack)
{
    std::unique_ptr<UserWindow> bob = OpenWindow("bob");
    const std::int64_t f =
        MakeDocuments(*bob, {{"F.txt", {"Projects"}, {{"alice", kAuthor}, {"bob", kManager}}}}).at(0);
    ASSERT_NE(f, 0);
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    ASSERT_EQ(FindDocument(*alice, "F.txt"), f);
    {
        ModalScript script;
        script.Expect(QStringLiteral("Vellumcrest - Confirm Mark for Deletion")).Press(QStringLiteral("Yes"));
        // Takes the ids directly, so no row has to be selected first.
        EXPECT_TRUE(alice->documents().SetHiddenStatus(true, {f}, 0));
        EXPECT_TRUE(script.finished());
    }
    ASSERT_TRUE(Idle(*alice));
    EXPECT_TRUE(WaitUntil([&] { return HiddenFor(*alice, f); }, kDocumentWait));
    EXPECT_FALSE(HiddenFor(*bob, f));

    alice->documents().SetFilter(108, true, alice->documents().GetCurrentFilter());
    SelectRows(*alice, {f});
    EXPECT_TRUE(alice->documents().RestoreDeletedDocument());
    ASSERT_TRUE(Idle(*alice));
    EXPECT_TRUE(WaitUntil([&] { return !HiddenFor(*alice, f); }, kDocumentWait));
    vellumcrest_object_info info;
    // Fetched again after the mark has cleared, so the listing is judged on the restored state.
    ASSERT_TRUE(alice->client().get_object_info(f, CDocInterface::kFilterFetchMask, info));
    EXPECT_TRUE(alice->documents().IsListedDocument(info, f));
    CloseWindow(alice);
    CloseWindow(bob);
}

TEST_F(DeletionOverOffice, ARemovedLocalCopyCountsAsNotDownloadedUntilTheDownloadBringsItBack)
{
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    const std::int64_t g = FindDocument(*alice, "Welcome to Vellumcrest.rtf");
    ASSERT_NE(g, 0);
    // Returns whether the lookup worked and leaves the flag untouched if it did not, so callers
    // check the result before trusting the flag.
    const auto summary = [&](bool& unsynchronized) {
        vellumcrest_object_info info;
        if (!alice->client().get_object_info(g, vellumcrest_object_info::kVersionSummary, info))
            return false;
        unsynchronized = info.is_unsynchronized;
        return true;
    };
    // Starts as the opposite of the expected value, so the check below passes only if the lookup
    // really wrote it.
    bool unsynchronized = true;
    ASSERT_TRUE(summary(unsynchronized));
    ASSERT_FALSE(unsynchronized);

    alice->prompter.Answer(PromptAnswer::Yes);
    // The result is false even though the copy is removed, as the summary below shows, so it
    // cannot be read as a failure.
    EXPECT_FALSE(alice->documents().RemoveLocalCopies({g}));
    ASSERT_EQ(alice->prompter.asked().size(), 1u);
    EXPECT_EQ(alice->prompter.asked()[0].text,
              QStringLiteral("Are you sure want to remove the local copy of this document?"));
    // Read without waiting: the removal already shows when the call returns.
    ASSERT_TRUE(summary(unsynchronized));
    EXPECT_TRUE(unsynchronized);

    std::vector<std::unique_ptr<Action>> none;
    EXPECT_TRUE(alice->documents().ConfirmDownloadContent({g}, false, false, false, none));
    // The lookup must stand first in the condition, as it refreshes the flag that is tested after
    // it. The flag is still true from the removal, so the wait ends only on a fresh reading.
    EXPECT_TRUE(WaitUntil([&] { return summary(unsynchronized) && !unsynchronized; }, kDocumentWait));
    ASSERT_TRUE(Idle(*alice));
    CloseWindow(alice);
}

} // namespace
} // namespace vc::test::deletion_over_office_test

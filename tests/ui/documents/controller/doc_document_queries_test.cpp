// The controller's questions about single documents: the selection filters,
// whether a document is listed, its hidden flag, whether it is open for
// editing, and what a vanished document does to the filters.
#include "doc_enabling_fixture.h"

#include "engine/protocol/client/vellumcrest_client_records.h"
#include "support/log_to_stderr.h"
#include "ui/documents/controller/doc_interface_area.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/actions/action_types.h"
#include "ui/shell/central/dispatch_codes.h"
#include "ui/shell/central/session_stamp.h"

#include <gtest/gtest.h>

namespace vc::test::doc_document_queries_test {
namespace {

using doc_enabling_fixture::DocumentFacts;
using doc_enabling_fixture::EnablingFixture;
using doc_enabling_fixture::FillInfo;
using Ids = std::vector<std::int64_t>;

// Nothing is added to the fixture; the subclass only gives these tests their own suite name.
// GoogleTest builds a new fixture object for each test, so filters, deleted rows and wait counts
// are set up again every time.
class DocumentQueries : public EnablingFixture
{
};

TEST_F(DocumentQueries, SelectionFiltersKeepTheOrderSkipVanishedDocumentsAndStopAtTheFirst)
{
    ASSERT_TRUE(StartSession());
    FakeEngineScript& script = harness.engine.script;
    for (const std::int64_t id : {1, 2, 3, 4})
        Know(id);
    // Documents 1 and 3 are the ones to check in. Complete are 1 and 4: document 3 has no complete
    // version, and document 2 has one but is synchronizing, which is enough to rule it out.
    script.locally_locked_objects = {1, 3};
    script.last_complete_versions = {{1, 2}, {2, 2}, {4, 5}};
    script.synchronizing_objects = {2};
    constexpr std::int64_t kVanished = 9;
    // The vanished document is never passed to Know, so the engine cannot describe it. It is put
    // into a filter beforehand so that its removal can be seen after the loop.
    tree.view.AddObjIDtoFilter(102, kVanished);

    using Select = void (CDocInterface::*)(const Ids&, Ids&, bool, bool);
    struct Case
    {
        const char* what;
        // The filters share one signature, so a member pointer lets a single loop run them all.
        Select select;
        Ids in;
        // False turns the question round: the check-in filter over 1, 2, 3, 4 then keeps 2 and 4
        // instead of 1 and 3.
        bool wanted;
        // Stops at the first match in input order, not at the lowest id: for 4, 3, 1 the check-in
        // filter passes over 4 and returns 3.
        bool first_only;
        Ids expected;
    };
    // The vanished document appears in a row that wants matches and in one that wants the others,
    // and is in neither result. Failing a question is therefore not the same as having no answer
    // to it.
    const Case cases[] = {
        {"check in", &CDocInterface::SelectCheckInDocuments, {kVanished, 4, 3, 1}, true, false, {3, 1}},
        {"check in, first only", &CDocInterface::SelectCheckInDocuments, {4, 3, 1}, true, true, {3}},
        {"not to check in", &CDocInterface::SelectCheckInDocuments, {1, 2, 3, 4}, false, false, {2, 4}},
        {"complete", &CDocInterface::SelectCompleteDocuments, {4, 3, 2, 1}, true, false, {4, 1}},
        {"not complete", &CDocInterface::SelectCompleteDocuments, {1, 2, kVanished, 3}, false, false, {2, 3}},
        {"nothing to download", &CDocInterface::SelectDownloadDocuments, {1, 2}, true, false, {}},
        {"no local copy to remove", &CDocInterface::SelectRemoveLocalCopyDocuments, {1, 2}, false, true, {1}},
    };
    for (const Case& c : cases) {
        // The output starts with a stale entry, so a filter that appended without clearing would
        // fail, even in the row that expects an empty result.
        Ids out{77};
        const int waits_before = harness.waits.begun;
        (doc.*c.select)(c.in, out, c.wanted, c.first_only);
        EXPECT_EQ(out, c.expected) << c.what;
        EXPECT_GT(harness.waits.begun, waits_before) << c.what << ": the wait cursor shows";
        // A depth of zero means that each wait begun during the call was also ended.
        EXPECT_EQ(harness.waits.depth, 0) << c.what;
    }
    EXPECT_FALSE(tree.view.IsObjIDInFilter(kVanished, 102)) << "a vanished document leaves every filter";
    EXPECT_EQ(pane.deleted_rows.front(), kVanished);
}

TEST_F(DocumentQueries, FetchingQuietlyShowsNoWaitCursor)
{
    ASSERT_TRUE(StartSession());
    Know(1);
    vellumcrest_object_info info;
    const int waits_before = harness.waits.begun;
    // The second argument asks for quiet. With true the count of waits stays as it was; with false
    // it rises by exactly one.
    ASSERT_TRUE(doc.FetchObjectInfo(info, true, 1, vellumcrest_object_info::kLock));
    EXPECT_EQ(harness.waits.begun, waits_before);
    ASSERT_TRUE(doc.FetchObjectInfo(info, false, 1, vellumcrest_object_info::kLock));
    EXPECT_EQ(harness.waits.begun, waits_before + 1);
    // Document 2 was never made known, so the fetch fails. Being quiet suppresses only the cursor:
    // the row is still removed from the pane.
    EXPECT_FALSE(doc.FetchObjectInfo(info, true, 2, vellumcrest_object_info::kLock));
    EXPECT_EQ(pane.deleted_rows, Ids{2});
}

TEST_F(DocumentQueries, ListedUnlessInTheUsersBackupsFolderOrHidden)
{
    ASSERT_TRUE(StartSession());
    // The name is built from the session's user, and the rows below depend on it, because only
    // this user's folder is left out of the list.
    EXPECT_EQ(doc.GetBackupsFolderName(), QStringLiteral("alice's backups"));
    struct Case
    {
        const char* what;
        std::vector<std::string> folders;
        bool hidden;
        bool listed;
    };
    // Only the first folder of the path is compared, and without regard to case. So "ALICE'S
    // Backups" with "old" below it is not listed, while "alice's backups" below "Reports" is.
    const Case cases[] = {
        {"an ordinary folder", {"Reports", "2006"}, false, true},
        {"the backups folder", {"alice's backups"}, false, false},
        {"the backups folder in other case", {"ALICE'S Backups", "old"}, false, false},
        {"below another folder", {"Reports", "alice's backups"}, false, true},
        {"another user's backups", {"bob's backups"}, false, true},
        {"no folders", {}, false, true},
        {"hidden", {"Reports"}, true, false},
    };
    std::int64_t id = 10;
    for (const Case& c : cases) {
        ++id;
        vellumcrest_object_info info;
        DocumentFacts facts{};
        facts.hidden = c.hidden;
        FillInfo(info, id, facts);
        // The cast is unchecked and relies on FillInfo having put a document into the header. In
        // the row without folders the path stays as FillInfo left it.
        if (!c.folders.empty())
            static_cast<VellumcrestDocument*>(info.header_object.get())->SetPathFolders(c.folders);
        EXPECT_EQ(doc.IsListedDocument(info, id), c.listed) << c.what;
    }
}

TEST_F(DocumentQueries, HiddenFlagIsFetchedWhenNotGivenAndAVanishedDocumentCountsAsHidden)
{
    ASSERT_TRUE(StartSession());
    Know(1);
    EXPECT_FALSE(doc.GetPrivateDataHiddenFlag(nullptr, 1)) << "no private data kept";
    vellumcrest_object_info without_private_data;
    // The info is passed in, but it is marked as carrying the lock part only, so it must not be
    // read as if it held a hidden flag.
    without_private_data.presence_flags = vellumcrest_object_info::kLock;
    EXPECT_FALSE(doc.GetPrivateDataHiddenFlag(&without_private_data, 1));
    // Document 5 is unknown, so the fetch for its flag fails. The answer is then true, and the row
    // is deleted as a side effect of asking.
    EXPECT_TRUE(doc.GetPrivateDataHiddenFlag(nullptr, 5));
    EXPECT_EQ(pane.deleted_rows, Ids{5});
}

// The duplicate-document box of the program's own documents area asks the
// controller whether the colliding document is marked as deleted here.
TEST_F(DocumentQueries, TheDuplicateBoxNotesThatTheOtherDocumentIsMarkedAsDeleted)
{
    ASSERT_TRUE(StartSession());
    constexpr std::int64_t kDeleted = 5;
    constexpr std::int64_t kListed = 6;
    constexpr std::int64_t kNotHeldHere = 7;
    // Documents 5 and 6 can be described, and 5 is hidden, which the box reports as marked as
    // deleted. For 7 the fetch fails, as for a document not held here.
    harness.engine.script.object_info = [](std::int64_t id, std::uint32_t, vellumcrest_object_info& info) {
        if (id != kDeleted && id != kListed)
            return false;
        DocumentFacts facts{};
        facts.hidden = id == kDeleted;
        FillInfo(info, id, facts);
        return true;
    };
    DocInterfaceArea area;
    area.Attach(&doc);
    const vc::shell::CentralInterfacePorts fake = Ports();
    // All ports are the fixture's fakes except the documents area, which is the real one attached
    // to the controller under test. The list is positional, so its order must match the ports
    // structure.
    vc::shell::CentralInterface box({fake.engine,
                                     fake.frame,
                                     fake.panes,
                                     fake.views,
                                     fake.folders,
                                     area,
                                     fake.messages,
                                     fake.backup,
                                     fake.users,
                                     fake.chat,
                                     fake.document_steps,
                                     fake.prompter,
                                     fake.waits,
                                     fake.secure_deleter,
                                     fake.mail,
                                     fake.window,
                                     fake.documents_folder,
                                     fake.desktop_folder,
                                     fake.folder_is_encrypted,
                                     fake.flush_dialog,
                                     fake.forget_flush_dialog});
    const QString note = QStringLiteral("(Note that the existing document is marked as deleted");
    // One deleted document among the colliding ones is enough for the note. The third row puts it
    // second, so looking at the first id alone would miss it.
    const struct
    {
        std::vector<std::int64_t> colliding;
        bool noted;
    } cases[] = {
        {{kListed}, false},
        {{kDeleted}, true},
        {{kListed, kDeleted}, true},
        {{kNotHeldHere}, false},
    };
    std::uint32_t request_id = 0;
    for (const auto& c : cases) {
        // The trace number tells the rows apart: ten times the number of ids plus the last id, so
        // 6 and 5 together give 25, and 5 alone gives 15.
        SCOPED_TRACE(c.colliding.size() * 10 + static_cast<std::size_t>(c.colliding.back()));
        auto record = std::make_unique<Action>();
        record->type = vc::shell::kCreateObjects;
        record->object_kind = 1;
        record->request_id = ++request_id;
        // The response is matched to the action in progress, so the record carries the same
        // request id that is passed below. The queue takes ownership, and the record must not be
        // used afterwards.
        box.Pump().Queue().SetCurrentAction(std::move(record));
        auto data = std::make_unique<vellumcrest_client_request_data>();
        data->colliding_ids = c.colliding;
        const auto data_id = static_cast<std::uint32_t>(harness.engine.ParkRequestData(std::move(data)));
        const std::size_t asked = harness.prompter.asked().size();
        // The answer has to be queued first, because the box asks its question while it handles
        // the response.
        harness.prompter.Answer(PromptAnswer::Ok);
        box.OnServerRequestResponse(vc::shell::kDuplicateIndex, request_id, data_id,
                                    vc::shell::CurrentSessionStamp());
        // This must stop the test on failure, since the next line reads the last question and
        // would otherwise see an old one or none.
        ASSERT_EQ(harness.prompter.asked().size(), asked + 1);
        const QString text = harness.prompter.asked().back().text;
        EXPECT_TRUE(text.startsWith("You attempted to create a document with the same name"));
        EXPECT_EQ(text.contains(note), c.noted);
    }
    harness.engine.script.object_info = nullptr;
}

TEST_F(DocumentQueries, OpenForEditingIsACheckedOutWorkEntry)
{
    // The third argument says whether the entry is checked out. Document 1 has an entry but is not
    // checked out, so the answer is false and the caller's string keeps its value.
    state.AddWork(1, 2, false, "$*work*$\\a.txt", {});
    state.AddWork(2, 2, true, "/elsewhere/b.txt", {});
    std::string work_file = "untouched";
    EXPECT_FALSE(doc.IsOpenForEditing(1, work_file));
    EXPECT_EQ(work_file, "untouched");
    EXPECT_FALSE(doc.IsOpenForEditing(3));
    EXPECT_TRUE(doc.IsOpenForEditing(2, work_file));
    EXPECT_EQ(work_file, "/elsewhere/b.txt");
}

using DocumentQueriesDeathTest = DocumentQueries;

TEST_F(DocumentQueriesDeathTest, OpenForEditingWithoutASessionStateIsFatal)
{
    doc.SetDocState(nullptr);
    // The statement runs in a child process, so logging is redirected inside it. The pattern is
    // matched against that child's standard error.
    EXPECT_EXIT(
        {
            log_to_stderr();
            doc.IsOpenForEditing(1);
        },
        ::testing::ExitedWithCode(255), "Function: CDocInterface::IsOpenForEditing");
}

} // namespace
} // namespace vc::test::doc_document_queries_test

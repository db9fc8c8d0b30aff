// Mark as Read: which parts of a document count as unread for alice and
// what the one queued change per document records; Mark All as Read over
// the unread filter or the listed rows.
#include "../controller/doc_list_fixture.h"
#include "private_data_fixture.h"
#include "ui/documents/prompts/prompt_results.h"

#include <gtest/gtest.h>

#include <functional>

namespace vc::test::mark_as_read_test {
namespace {

using private_data_fixture::Changes;
using private_data_fixture::DocumentSpec;
using private_data_fixture::PrivateDataFixture;
using Ids = std::vector<std::int64_t>;

const QString kVanishedText = QStringLiteral("One of the documents you have selected no longer exists.");

// A document alice read up to version 3 of bob's, with its share list seen.
DocumentSpec ReadDocument()
{
    DocumentSpec spec;
    // The read marks below match the document's own revisions, 3 with 3 and 5 with 5. A test makes
    // one part unread by raising one of the document's numbers.
    spec.last_complete_version = 3;
    spec.last_version_creator = "bob";
    spec.share_list_timestamp = 5;
    spec.share_list_modifier = "bob";
    spec.private_data->LastReadVersion = 3;
    spec.private_data->ShareListSeen = 5;
    return spec;
}

TEST(MarkAsRead, DocumentsAllReadAlreadyQueueNothingAndSayNothing)
{
    PrivateDataFixture f;
    ASSERT_TRUE(f.Begin());
    f.documents[1] = ReadDocument();
    f.documents[2] = ReadDocument();
    // Notes and tasks seen at their revisions.
    f.documents[2].notes_and_tasks = true;
    // 2 is the revision that notes and tasks have once notes_and_tasks is set; the cases further
    // down record the same number.
    f.DataOf(2).NotesSeen = 2;
    f.DataOf(2).TasksSeen = 2;
    EXPECT_FALSE(f.doc.MarkAsRead({1, 2}, CDocInterface::kReadAllParts, 0));
    EXPECT_TRUE(f.Queue().IsEmpty());
    EXPECT_TRUE(f.harness.prompter.asked().empty());
    // With nothing queued, no message is posted either.
    EXPECT_EQ(f.PumpMessages(), 0u);
}

// Starts from a fully read document, makes one part unread and expects the change to carry that
// part's bit and nothing else.
TEST(MarkAsRead, EachUnreadPartAloneSetsItsBitWithItsRevision)
{
    struct Case
    {
        const char* name;
        std::function<void(DocumentSpec&)> make_unread;
        std::uint32_t parts;
        std::uint32_t mask; // 0: nothing queued
        // Left null where the mask says enough.
        std::function<void(const Changes&)> check;
    };
    const std::vector<Case> cases = {
        {"content by bob",
         [](DocumentSpec& d) {
             // Version 4 is newer than the 3 that alice read. The share list moves to 7 but is
             // marked as seen at 7, so its bit stays off while the stamp still travels with the
             // content change.
             d.last_complete_version = 4;
             d.share_list_timestamp = 7;
             d.private_data->ShareListSeen = 7;
         },
         CDocInterface::kReadAllParts, Changes::kLastReadVersion,
         [](const Changes& c) {
             EXPECT_EQ(c.NewLastReadVersion, 4);
             EXPECT_EQ(c.ShareListStampAtReading, 7);
         }},
        {"newest version by alice herself",
         [](DocumentSpec& d) {
             // Version 4 is just as new as in the case above, but a version alice made herself
             // does not count as unread for her.
             d.last_complete_version = 4;
             d.last_version_creator = "alice";
         },
         CDocInterface::kReadAllParts, 0, nullptr},
        {"notes by bob",
         [](DocumentSpec& d) {
             // Switching this on brings both notes and tasks at revision 2, so the tasks are
             // marked as seen to leave the notes as the one unread part.
             d.notes_and_tasks = true;
             d.private_data->TasksSeen = 2;
         },
         CDocInterface::kReadAllParts, Changes::kNotesSeen,
         [](const Changes& c) { EXPECT_EQ(c.NotesSeen, 2u); }},
        {"tasks by carol",
         [](DocumentSpec& d) {
             d.notes_and_tasks = true;
             d.private_data->NotesSeen = 2;
         },
         CDocInterface::kReadAllParts, Changes::kTasksSeen,
         [](const Changes& c) { EXPECT_EQ(c.TasksSeen, 2u); }},
        {"share list by bob", [](DocumentSpec& d) { d.share_list_timestamp = 9; },
         CDocInterface::kReadAllParts, Changes::kShareListSeen,
         [](const Changes& c) { EXPECT_EQ(c.ShareListSeen, 9u); }},
        {"no private data yet: everything of others unread", [](DocumentSpec& d) { d.private_data.reset(); },
         CDocInterface::kReadAllParts, Changes::kLastReadVersion | Changes::kShareListSeen, nullptr},
        {"content unread but only the notes asked for", [](DocumentSpec& d) { d.last_complete_version = 4; },
         CDocInterface::kReadNotes, 0, nullptr},
        {"content asked for alone among unread parts",
         [](DocumentSpec& d) {
             // Content, notes and tasks are all unread here, but the parts argument lets the
             // content bit alone through.
             d.last_complete_version = 4;
             d.notes_and_tasks = true;
         },
         CDocInterface::kReadContent, Changes::kLastReadVersion, nullptr},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        PrivateDataFixture f;
        ASSERT_TRUE(f.Begin());
        f.documents[1] = ReadDocument();
        test.make_unread(f.documents[1]);
        // The return value says whether a change was queued, so it can be derived from the
        // expected mask.
        EXPECT_EQ(f.doc.MarkAsRead({1}, test.parts, 0), test.mask != 0);
        if (test.mask == 0) {
            EXPECT_TRUE(f.Queue().IsEmpty());
            continue;
        }
        ASSERT_EQ(f.Queue().Count(), 1u);
        const Changes* change = f.QueuedChange(0, 0);
        ASSERT_NE(change, nullptr);
        EXPECT_EQ(change->ChangeMask, test.mask);
        // An empty std::function throws when called, so the null checks in the table must be
        // skipped.
        if (test.check)
            test.check(*change);
    }
}

TEST(MarkAsRead, OneRecordWithAChangePerUnreadDocumentInTheOrderGiven)
{
    // 0 leaves the owner to the controller, which fills in its own id and gets a message; 77
    // stands for a caller that names the owner.
    for (const std::uint32_t given_owner : {0u, 77u}) {
        SCOPED_TRACE(given_owner);
        PrivateDataFixture f;
        ASSERT_TRUE(f.Begin());
        for (const std::int64_t id : {1, 2, 3, 4})
            f.documents[id] = ReadDocument();
        // The documents get different versions, so a change paired with the wrong id would show.
        // Document 2 stays read and must drop out.
        f.documents[3].last_complete_version = 5;
        f.documents[1].last_complete_version = 6;
        f.documents[4].last_complete_version = 7;
        EXPECT_TRUE(f.doc.MarkAsRead({3, 2, 1, 4}, CDocInterface::kReadAllParts, given_owner));
        ASSERT_EQ(f.Queue().Count(), 1u);
        const Action& action = f.Queue().At(0);
        EXPECT_EQ(action.type, 8);
        EXPECT_EQ(action.object_kind, 1);
        // {3, 2, 1, 4} becomes {3, 1, 4}: the read document goes, the order of the others stays.
        EXPECT_EQ(action.object_ids, (Ids{3, 1, 4}));
        ASSERT_EQ(action.private_data_changes.size(), 3u);
        EXPECT_EQ(f.QueuedChange(0, 0)->NewLastReadVersion, 5);
        EXPECT_EQ(f.QueuedChange(0, 1)->NewLastReadVersion, 6);
        EXPECT_EQ(f.QueuedChange(0, 2)->NewLastReadVersion, 7);
        // Counts the documents that change, 3, not the 4 that were passed in.
        EXPECT_EQ(action.start_text, "Marking 3 documents as read...");
        EXPECT_EQ(action.completion_text, "Mark-as-read complete");
        if (given_owner == 0) {
            EXPECT_NE(action.owner_id, 0u);
            EXPECT_EQ(f.PumpMessages(), 1u);
        } else {
            EXPECT_EQ(action.owner_id, given_owner);
            // The given owner is kept as it is, and no message is pumped through this fixture.
            EXPECT_EQ(f.PumpMessages(), 0u);
        }
    }
}

TEST(MarkAsRead, AVanishedDocumentIsNamedAndNothingIsQueued)
{
    PrivateDataFixture f;
    ASSERT_TRUE(f.Begin());
    f.documents[1] = ReadDocument();
    // Makes document 1 unread, so the empty queue below is due to the missing document 99 and not
    // to a lack of work.
    f.documents[1].last_complete_version = 4;
    f.harness.prompter.Answer(PromptAnswer::Ok);
    EXPECT_FALSE(f.doc.MarkAsRead({1, 99}, CDocInterface::kReadAllParts, 0));
    ASSERT_EQ(f.PromptTexts(), std::vector<QString>{kVanishedText});
    EXPECT_TRUE(f.Queue().IsEmpty());
}

TEST(MarkAsRead, TheCommandMarksTheSelectedRows)
{
    PrivateDataFixture f;
    ASSERT_TRUE(f.Begin());
    f.documents[1] = ReadDocument();
    f.documents[2] = ReadDocument();
    f.documents[2].last_complete_version = 4;
    f.pane.selected = {1, 2};
    // Takes the ids from the pane's selection and drops document 1, which is already read.
    EXPECT_TRUE(f.doc.MarkAsReadCommand(0));
    ASSERT_EQ(f.Queue().Count(), 1u);
    EXPECT_EQ(f.QueuedIds(), (Ids{2}));
    // With one document left the text uses the singular.
    EXPECT_EQ(f.Queue().At(0).start_text, "Marking 1 document as read...");
}

// Mark All as Read over a real filter tree: documents 1 and 3 are unread,
// the list shows the Projects folder (documents 1 and 2).
TEST(MarkAllAsRead, AllTakesTheUnreadFilterAndCurrentFolderTheListedRows)
{
    // The button chosen in the prompt and the documents that should be marked.
    struct Case
    {
        int answer;
        Ids marked; // empty: nothing queued
    };
    // A killed prompt must act like Cancel and queue nothing.
    for (const Case& test : {Case{kIdAll, {1, 3}}, Case{kIdCurrentFolder, {1}}, Case{kPromptCancel, {}},
                             Case{kPromptKilled, {}}}) {
        SCOPED_TRACE(test.answer);
        doc_list_fixture::DocListFixture f;
        doc_list_fixture::DocSpec unread;
        unread.unread_version = true;
        doc_list_fixture::DocSpec elsewhere = unread;
        // Document 3 is unread but lies outside the listed folder, which is what tells the two
        // buttons apart.
        elsewhere.folders = {"Archive"};
        ASSERT_TRUE(f.StartWith({{1, unread}, {2, doc_list_fixture::DocSpec{}}, {3, elsewhere}}));
        f.doc.SetFilter(f.FolderId({"Projects"}), true, 0);
        // These two lines pin down the starting point. All works from the unread filter, {1, 3};
        // Current Folder works from the rows {1, 2}, where 2 is already read, leaving {1}.
        ASSERT_EQ(f.pane.RowIds(), (Ids{1, 2}));
        ASSERT_EQ(f.Members(111), (Ids{1, 3}));

        f.dialogs.mark_all_read_answer = test.answer;
        // True only when something was queued, so both ways of giving up return false.
        EXPECT_EQ(f.doc.MarkAsReadAll(0), !test.marked.empty());
        // The prompt opens once in each case, including those that queue nothing.
        EXPECT_EQ(f.dialogs.mark_all_read_prompts, 1);
        const vc::shell::ActionQueue& queue = f.central->Pump().Queue();
        if (test.marked.empty()) {
            EXPECT_TRUE(queue.IsEmpty());
            continue;
        }
        ASSERT_EQ(queue.Count(), 1u);
        EXPECT_EQ(queue.At(0).object_ids, test.marked);
    }
}

} // namespace
} // namespace vc::test::mark_as_read_test

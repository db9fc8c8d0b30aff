// Notes and their reply threads: replies found in list order and depth
// first, removal with and without replies keeping every remaining thread,
// the editors and revisions, and the refusal of stored parents that leave
// the list or close a loop.
#include "document_fixtures.h"
#include "support/log_capture.h"
#include "support/serializable_test_objects.h"
#include "support/ui/front_end_objects.h"
#include "support/ui/manual_clock.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace vc::test {
namespace {

// Each remaining note as "subject>parent subject" ("subject" at the top).
std::vector<std::string> Threads(const VellumcrestDocumentMetadata& metadata)
{
    // Parents are list indices, so the text uses subjects instead: an expected thread still reads
    // the same after a removal has renumbered the notes.
    std::vector<std::string> threads;
    for (int i = 0; i < metadata.GetNoteCount(); ++i) {
        const CNote* note = metadata.GetNote(i);
        std::string line(note->Subject.view());
        // The parent is looked up without a null check, so this helper only suits metadata whose
        // parents are in range and whose entries are present.
        if (note->Parent != CNote::kNoParent)
            line += ">" + std::string(metadata.GetNote(note->Parent)->Subject.view());
        threads.push_back(line);
    }
    return threads;
}

TEST(DocumentNotes, RepliesInListOrderThenDepthFirst)
{
    VellumcrestDocument header;
    // a, b>a, c>b, d, e>a, f>c
    const auto metadata = MetadataWithThreads({-1, 0, 1, -1, 0, 2}, header);
    // Filled with the list indices of the replies, not with the notes.
    std::vector<int> replies;
    metadata->FindReplies(0, false, replies);
    EXPECT_EQ(replies, (std::vector<int>{1, 4}));
    replies.clear();
    metadata->FindReplies(0, true, replies);
    // The direct replies 1 and 4 come first, then the ones below them: 2 answers 1, and 5 answers
    // 2.
    EXPECT_EQ(replies, (std::vector<int>{1, 4, 2, 5}));
    // Note 3 has no replies. The 9 already in the vector must survive, because FindReplies appends
    // and leaves clearing to the caller.
    replies = {9};
    metadata->FindReplies(3, true, replies);
    EXPECT_EQ(replies, (std::vector<int>{9}));
}

TEST(DocumentNotes, RemovalKeepsEveryRemainingThread)
{
    struct Case
    {
        const char* what;
        // One entry per note: the index of its parent, or -1 for a note at the top.
        std::vector<int> parents;
        int removed;
        bool with_replies;
        // What Threads gives after the removal.
        std::vector<std::string> threads;
    };
    // In the fifth case, removing note 1 takes its reply 4 along. The remaining c, d and f move
    // from 2, 3 and 5 to 1, 2 and 3, so the stored parent of d must drop from 2 to 1 and that of f
    // from 3 to 2.
    const Case cases[] = {
        {"with replies: replies of replies go too", {-1, 0, 1, -1, 0, 2}, 0, true, {"d"}},
        {"with replies: a thread in the middle", {-1, -1, 1, 2}, 1, true, {"a"}},
        {"without replies: the direct replies go to the top", {-1, -1, 1, 2}, 1, false, {"a", "c", "d>c"}},
        {"notes after the removed one keep their parents", {-1, -1, 0, 2}, 1, false, {"a", "c>a", "d>c"}},
        {"with replies, later threads renumbered", {-1, 0, -1, 2, 1, 3}, 1, true, {"a", "c", "d>c", "f>d"}},
        {"the last note", {-1, 0, 1}, 2, false, {"a", "b>a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VellumcrestDocument header;
        const auto metadata = MetadataWithThreads(c.parents, header);
        // Taken before the removal: however many notes go (five in the first case), the revision
        // rises by one.
        const std::uint32_t revision = metadata->GetNotesRevision();
        metadata->RemoveNote(c.removed, "dave", c.with_replies);
        EXPECT_EQ(Threads(*metadata), c.threads);
        EXPECT_EQ(metadata->GetNotesRevision(), revision + 1);
        EXPECT_EQ(metadata->GetLastNotesEditor(), "dave");
        EXPECT_EQ(header.GetLastNotesEditor(), "dave");
        // Stored and read again, the threads read the same.
        const auto read = read_front_end_object<VellumcrestDocumentMetadata>(serialize_to_bytes(*metadata));
        ASSERT_TRUE(read);
        // Reading refuses parents that are out of range or form a loop, so this also shows that
        // the renumbered parents were stored in a valid form.
        EXPECT_EQ(Threads(*read), c.threads);
    }
}

TEST(DocumentNotes, EditorsRevisionsAndRecipients)
{
    DocumentWithNotesAndTasks document;
    VellumcrestDocumentMetadata& metadata = document.metadata;
    EXPECT_EQ(metadata.GetNoteAuthor(1), "bob");
    EXPECT_EQ(metadata.GetNoteRecipients(0), (std::vector<std::string>{"bob", "carol"}));
    // A copy of the reply, changed only in its author. ReplaceNote takes ownership of it and
    // records that author as the last notes editor.
    auto replaced = std::make_unique<CNote>(ReplyNote());
    replaced->Author = "erin";
    metadata.ReplaceNote(std::move(replaced), 1);
    EXPECT_EQ(metadata.GetNotesRevision(), 3u);
    EXPECT_EQ(document.header.GetLastNotesEditor(), "erin");
    metadata.SetNoteRecipients(0, {"frank"});
    EXPECT_EQ(metadata.GetNoteRecipients(0), (std::vector<std::string>{"frank"}));
    // Still 3: setting recipients is not counted as a revision, unlike replacing a note.
    EXPECT_EQ(metadata.GetNotesRevision(), 3u);

    EXPECT_EQ(metadata.GetTaskAssigner(1), "carol");
    EXPECT_TRUE(metadata.IsTaskRecipient(1, "dave"));
    // Recipient names are compared with regard to case.
    EXPECT_FALSE(metadata.IsTaskRecipient(1, "Dave"));
    // The old text must be cleared even when the task is not completed and the call returns false.
    std::string completed_by = "stale";
    EXPECT_FALSE(metadata.GetTaskCompletedBy(0, completed_by));
    EXPECT_EQ(completed_by, "");
    EXPECT_TRUE(metadata.GetTaskCompletedBy(1, completed_by));
    EXPECT_EQ(completed_by, "Bob Smith");
    metadata.SetTaskRecipients(0, {"gina"});
    EXPECT_EQ(metadata.GetTaskRecipients(0), (std::vector<std::string>{"gina"}));
    // New task recipients leave the revision alone too; the removal below raises it to 3.
    EXPECT_EQ(metadata.GetTasksRevision(), 2u);
    metadata.RemoveTask(0, "henry");
    EXPECT_EQ(metadata.GetTaskCount(), 1);
    EXPECT_EQ(metadata.GetTasksRevision(), 3u);
    EXPECT_EQ(document.header.GetLastTasksEditor(), "henry");
    ManualClock clock;
    // The open task 0 was removed, so the only task left is the completed one.
    EXPECT_EQ(document.header.GetTasksStatus(clock), VellumcrestDocument::kTasksComplete);
}

TEST(DocumentNotes, StoredParentsOutsideTheListOrInALoopAreRefused)
{
    struct Case
    {
        const char* what;
        std::vector<int> parents;
        bool read;
    };
    // A parent may come later in the list, as in {2, -1, -1}. In the last case every index is in
    // range, yet 1 leads to 3, 3 to 2 and 2 back to 1, so a range check alone would not find it.
    const Case cases[] = {
        {"threads", {-1, 0, 1}, true},
        {"a reply to a later note", {2, -1, -1}, true},
        {"a parent of 7 in three notes", {-1, 7, 0}, false},
        {"a parent below -1", {-1, -2, 0}, false},
        {"a note replying to itself", {-1, 1, 0}, false},
        {"two notes replying to each other", {1, 0, -1}, false},
        {"a loop below a thread", {-1, 3, 1, 2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written as plain threads, then the parents put in place in the bytes.
        VellumcrestDocument header;
        // Parentheses matter here: they make one -1 per note, where braces would make a list of
        // two numbers.
        const auto metadata = MetadataWithThreads(std::vector<int>(c.parents.size(), -1), header);
        std::vector<std::uint8_t> body = object_bytes(*metadata);
        // Where the next search starts. A parent of -1 is written back as the same five bytes, so
        // without moving on, the next parent would overwrite it instead of reaching its own note.
        std::size_t at = 0;
        for (const int parent : c.parents) {
            // Each bare note writes its parent -1 as ff ff ff ff 0f; the
            // replacement is padded to the same five bytes.
            const std::uint8_t minus_one[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
            const auto found = std::search(body.begin() + static_cast<std::ptrdiff_t>(at), body.end(),
                                           std::begin(minus_one), std::end(minus_one));
            ASSERT_NE(found, body.end());
            // Unsigned, so that the shifts below bring in zeros: -2 becomes 0xFFFFFFFE.
            const auto value = static_cast<std::uint32_t>(parent);
            // The first four bytes carry seven bits each with the continuation bit set, and the
            // last carries the top four bits. A parent of 7 gives 87 80 80 80 00, and -2 gives fe
            // ff ff ff 0f.
            const std::uint8_t padded[] = {static_cast<std::uint8_t>((value & 0x7F) | 0x80),
                                           static_cast<std::uint8_t>(((value >> 7) & 0x7F) | 0x80),
                                           static_cast<std::uint8_t>(((value >> 14) & 0x7F) | 0x80),
                                           static_cast<std::uint8_t>(((value >> 21) & 0x7F) | 0x80),
                                           static_cast<std::uint8_t>(value >> 28)};
            std::copy(std::begin(padded), std::end(padded), found);
            at = static_cast<std::size_t>(found - body.begin()) + 5;
        }
        // Must exist before the read to catch its message.
        LogCapture log;
        const auto read = read_front_end_object<VellumcrestDocumentMetadata>(envelope(body));
        EXPECT_EQ(read != nullptr, c.read);
        // Ties the refusal to the parent check, so that bytes refused for another reason do not
        // pass.
        EXPECT_EQ(log.contains("invalid note parent"), !c.read);
    }
}

} // namespace
} // namespace vc::test

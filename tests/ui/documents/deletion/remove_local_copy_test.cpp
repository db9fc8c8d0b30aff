// Remove Local Copy: the stored contents of documents that hold some and
// have no working copy go after one question; nothing else is touched, and
// a transfer that began while the question was up keeps its document.
#include "deletion_fixture.h"

#include <gtest/gtest.h>

namespace vc::test::remove_local_copy_test {
namespace {

using deletion_fixture::DeletionDoc;
using deletion_fixture::DeletionFixture;
using Ids = std::vector<std::int64_t>;

// Tells a removal that ran from one that didn't: the first test requires this text to be absent,
// the second requires it exactly when the answer was Yes.
const QString kRemovalComplete = QStringLiteral("Local copy removal complete");

TEST(RemoveLocalCopies, DocumentsThatCannotLoseTheirCopyAreLeftWithoutAQuestion)
{
    struct Case
    {
        const char* name;
        DeletionDoc doc;
        // Adds a read-only viewing copy, not a checkout, so the row shows that any work record is
        // enough to keep the stored contents.
        bool work_file;
    };
    const Case cases[] = {
        {"a working copy", {}, true},
        {"being downloaded", {.transferring = true}, false},
        {"being uploaded", {.uploading = true}, false},
        {"nothing stored", {.held = false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeletionFixture f;
        ASSERT_TRUE(f.Begin());
        f.Know(1, c.doc);
        if (c.work_file)
            f.WorkFile(1, QStringLiteral("Plan.odt"), false, "version 2");
        // False comes back here and also after a successful removal in the next test, so the
        // return value proves nothing alone; the engine's list of desynchronized ids does.
        EXPECT_FALSE(f.doc.RemoveLocalCopies({1}));
        EXPECT_TRUE(f.harness.prompter.asked().empty());
        EXPECT_TRUE(f.harness.engine.desynchronized_ids.empty());
        EXPECT_FALSE(f.StatusShown(kRemovalComplete));
    }
}

TEST(RemoveLocalCopies, AfterYesTheStoredContentsGoAndATransferBegunMeanwhileIsLeftAlone)
{
    struct Case
    {
        const char* name;
        Ids ids;
        PromptAnswer answer;
        // Its download is sent while the question is up.
        std::int64_t started = 0;
        const char* question;
        Ids removed;
    };
    const Case cases[] = {
        {"one document",
         {1},
         PromptAnswer::Yes,
         0,
         "Are you sure want to remove the local copy of this document?",
         {1}},
        {"No", {1}, PromptAnswer::No, 0, "Are you sure want to remove the local copy of this document?", {}},
        {"a download sent under the question",
         {1, 2},
         PromptAnswer::Yes,
         1,
         "Are you sure want to remove the local copies of these 2 documents?",
         {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeletionFixture f;
        ASSERT_TRUE(f.Begin());
        f.Know(1);
        f.Know(2);
        f.harness.prompter.Answer(c.answer);
        // The hook runs while the question is up and changes what get_object_info reports from
        // then on. In the last row both documents still qualify when the text is built, so it
        // counts 2, but document 1 is transferring by the time Yes is handled and only 2 is
        // removed.
        f.harness.prompter.on_prompt = [&](const QString&) {
            if (c.started != 0)
                f.docs[c.started].transferring = true;
        };
        EXPECT_FALSE(f.doc.RemoveLocalCopies(c.ids));
        EXPECT_EQ(f.PromptTexts(), std::vector<QString>{c.question});
        EXPECT_EQ(f.harness.engine.desynchronized_ids, c.removed);
        EXPECT_EQ(f.StatusShown(kRemovalComplete), c.answer == PromptAnswer::Yes);
        // Removal goes straight to the engine and leaves no request in the queue.
        EXPECT_TRUE(f.Queue().IsEmpty());
    }
}

} // namespace
} // namespace vc::test::remove_local_copy_test

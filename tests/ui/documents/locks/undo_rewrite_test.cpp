// Changed work files discarded by Undo Check Out come back once the unlock
// completes: a fresh read-only copy of the current version at each path.
#include "../controller/work_with_fixture.h"

#include <gtest/gtest.h>

namespace vc::test::undo_rewrite_test {
namespace {

using work_with_fixture::IsReadOnlyPath;
using work_with_fixture::WorkDoc;
using work_with_fixture::WorkWithFixture;
using work_with_fixture::WrittenContent;

TEST(UndoCheckOutRewrite, DiscardedFilesComeBackReadOnlyAfterTheUnlock)
{
    WorkWithFixture f;
    ASSERT_TRUE(f.Begin());
    WorkDoc plan;
    plan.locked_here = true;
    WorkDoc budget = plan;
    budget.name = "Budget.ods";
    f.Know(1, plan);
    f.Know(2, budget);
    const QString plan_path = f.WorkFile(1, f.WorkingName("Plan.odt"), 2, true, true);
    const QString budget_path = f.WorkFile(2, f.WorkingName("Budget.ods"), 2, true, true);
    f.changed_ids = {1, 2};
    f.dialogs.lock_answers = {kIdYesToAll};
    ASSERT_TRUE(f.doc.UndoCheckOut({1, 2}, 0));
    EXPECT_EQ(f.harness.secure_deleter.queued, (std::vector<QString>{plan_path, budget_path}));
    ASSERT_EQ(f.Queue().Count(), 1u);
    EXPECT_TRUE(f.requests.empty());
    // The secure deletion takes the files away at once.
    for (const QString& wiped : f.harness.secure_deleter.queued)
        QFile::remove(wiped);

    f.docs[1].locked_here = false;
    f.docs[2].locked_here = false;
    f.doc.ServerResponseObjectsUnlocked(f.Queue().At(0));
    EXPECT_EQ(f.WritesOf(1), 1u);
    EXPECT_EQ(f.WritesOf(2), 1u);
    for (const auto& [id, path] : {std::pair<std::int64_t, QString>{1, plan_path}, {2, budget_path}}) {
        WorkWithFixture::Entry entry;
        ASSERT_TRUE(f.GetEntry(id, entry)) << id;
        EXPECT_FALSE(entry.locked);
        EXPECT_EQ(QString::fromStdString(entry.file), path);
        EXPECT_TRUE(IsReadOnlyPath(path));
        EXPECT_EQ(doc_session_fixture::ReadBytes(path), WrittenContent(id, 2));
    }
}

} // namespace
} // namespace vc::test::undo_rewrite_test

// Check Out between users over the stand-in office: alice's lock is held by
// the office and seen by bob, whose own Check Out of it is refused or
// trimmed to what he can lock; a reader is refused; and alice's read-only
// viewing copy becomes her writable work file at its working path.
#include "documents_over_office.h"

#include "engine/foundation/utilities/vellumcrest_utilities_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vc::test::check_out_over_office_test {
namespace {

const QString kNoneText = QStringLiteral("You cannot check out any of the selected documents because "
                                         "either\nyou do not have sufficient permissions "
                                         "or because they are\ncurrently locked by other users.\n\n");
const QString kSomeText = QStringLiteral(
    "You cannot check out 1 of the selected documents.\nThis is because either you do not have sufficient "
    "permissions,\nor because they are currently locked by other users.\n\nDo you wish to continue without "
    "these documents?");

bool IsWritable(const QString& path)
{
    struct stat status
    {
    };
    return ::stat(path.toStdString().c_str(), &status) == 0 && (status.st_mode & S_IWUSR) != 0;
}

class CheckOutOverOffice : public DocumentsOverOffice
{
protected:
    const share_entries everyone_{{"alice", kManager}, {"bob", kAuthor}, {"carol", kReader}};
};

TEST_F(CheckOutOverOffice, AlicesLockIsHeldByTheOfficeAndBobCanOnlyLockWhatIsFree)
{
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    const std::vector<std::int64_t> ids = MakeDocuments(
        *alice, {{"Plan.txt", {"Projects"}, everyone_}, {"Budget.txt", {"Projects"}, everyone_}});
    ASSERT_EQ(ids.size(), 2u);
    const std::int64_t plan = ids[0];
    const std::int64_t budget = ids[1];
    ASSERT_NE(plan, 0);
    ASSERT_NE(budget, 0);

    // Alice viewed the plan before: a read-only copy with its checksum list.
    const QByteArray content = "the plan as alice viewed it";
    const QString viewing = WorkFolder("alice") + "Plan viewed.txt";
    ASSERT_TRUE(QDir().mkpath(WorkFolder("alice")));
    {
        QFile file(viewing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    ASSERT_TRUE(SetFileReadOnly(viewing.toStdString(), true));
    alice->documents().GetStateObject().AddWork(plan, 0, false, viewing.toStdString(), ChecksumsOf(content));

    EXPECT_TRUE(alice->documents().CheckOutDocuments({plan}, 0));
    EXPECT_TRUE(WaitUntil([&] { return LockOf(*alice, plan).here; }, kDocumentWait));
    // The granted lock puts the plan among her checked-out documents.
    EXPECT_TRUE(WaitUntil(
        [&] {
            std::vector<std::int64_t> locked;
            alice->documents().GetLocallyLockedDocumentIDs(locked);
            return locked == std::vector<std::int64_t>{plan};
        },
        kDocumentWait));
    // The granted lock makes the viewing copy the work file at the working path.
    const QString working = WorkFolder("alice") + "Projects/Plan.txt";
    EXPECT_TRUE(WaitUntil([&] { return alice->documents().IsOpenForEditing(plan); }, kDocumentWait));
    std::string work_file;
    EXPECT_TRUE(alice->documents().IsOpenForEditing(plan, work_file));
    EXPECT_EQ(QString::fromStdString(work_file), working);
    EXPECT_TRUE(IsWritable(working));
    EXPECT_FALSE(QFile::exists(viewing));
    QFile moved(working);
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), content);

    std::unique_ptr<UserWindow> bob = OpenWindow("bob");
    ASSERT_EQ(FindDocument(*bob, "Plan.txt"), plan);
    EXPECT_TRUE(WaitForLock(*bob, plan, {false, true, "alice"}));

    // The plan alone: nothing bob can lock.
    SelectRows(*bob, {plan});
    bob->prompter.Answer(PromptAnswer::Ok);
    EXPECT_FALSE(bob->documents().CheckOutCommand(0));
    ASSERT_EQ(bob->prompter.asked().size(), 1u);
    EXPECT_EQ(bob->prompter.asked()[0].text, kNoneText);
    EXPECT_TRUE(bob->pump().Queue().IsEmpty());

    // With the free budget: the question names one, and OK locks the budget for bob.
    SelectRows(*bob, {plan, budget});
    bob->prompter.Answer(PromptAnswer::Ok);
    EXPECT_TRUE(bob->documents().CheckOutCommand(0));
    ASSERT_EQ(bob->prompter.asked().size(), 2u);
    EXPECT_EQ(bob->prompter.asked()[1].text, kSomeText);
    EXPECT_TRUE(WaitUntil([&] { return LockOf(*bob, budget).here; }, kDocumentWait));
    EXPECT_TRUE(WaitForLock(*alice, budget, {false, true, "bob"}));
    EXPECT_TRUE(LockOf(*alice, plan).here);

    CloseWindow(bob);
    CloseWindow(alice);
}

TEST_F(CheckOutOverOffice, AReaderIsRefused)
{
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    const std::int64_t plan = MakeDocuments(*alice, {{"Plan.txt", {"Projects"}, everyone_}}).at(0);
    ASSERT_NE(plan, 0);
    std::unique_ptr<UserWindow> carol = OpenWindow("carol");
    ASSERT_EQ(FindDocument(*carol, "Plan.txt"), plan);
    SelectRows(*carol, {plan});
    carol->prompter.Answer(PromptAnswer::Ok).Answer(PromptAnswer::Ok);
    EXPECT_FALSE(carol->documents().CheckOutCommand(0));
    EXPECT_FALSE(carol->documents().CheckOutDocuments({plan}, 0));
    ASSERT_EQ(carol->prompter.asked().size(), 2u);
    EXPECT_EQ(carol->prompter.asked()[0].text, kNoneText);
    EXPECT_TRUE(carol->prompter.asked()[1].text.startsWith(
        "In order to check out a document, you must have at least lock permission (Author access)."));
    EXPECT_TRUE(carol->pump().Queue().IsEmpty());
    EXPECT_EQ(LockOf(*alice, plan), LockSeen{});
    CloseWindow(carol);
    CloseWindow(alice);
}

} // namespace
} // namespace vc::test::check_out_over_office_test

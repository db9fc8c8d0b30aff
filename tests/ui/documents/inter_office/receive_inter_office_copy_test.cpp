// A package received from another office: its share lists cleaned to the
// users valid here and written back, the wizard in its inter-office mode,
// what Cancel and a wizard closed from outside leave of the files, and
// hostile packages taken through the reception and the job it starts.
#include "copy_job_fixture.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "support/fifo_unblocker.h"
#include "support/log_capture.h"
#include "ui/documents/controller/doc_interface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace vc::test::copy_job_fixture {
namespace {

// Takes hand-over packages through ReceiveInterOfficeCopy, with the fixture playing the office,
// the wizard and the server queue. A test calls BeginImport, builds a package, writes it to the
// package folder and passes only the folder's path to the controller. The wizard's outcome is set
// beforehand, through wizard_result when it ends without a copy or through the complete callback
// when it is finished. The checks then read what the wizard was shown, the queued actions, the
// status lines and the files. Tests that loop over cases build a fresh CopyJobFixture for each, so
// that jobs, queue and statuses do not carry over.
class ReceiveInterOfficeCopyTest : public CopyJobFixture, public ::testing::Test
{
};

TEST_F(ReceiveInterOfficeCopyTest, NamesNotValidHereLeaveEveryShareListAndTheCleanedPackageIsWrittenBack)
{
    // Only alice and bob are valid users. The other four are known to the office but unusable,
    // each for a different reason.
    office = {{"alice", CopyUserKind::kValid},        {"bob", CopyUserKind::kValid},
              {"nokey", CopyUserKind::kNoKey},        {"unset", CopyUserKind::kUnsetKey},
              {"expired", CopyUserKind::kExpiredKey}, {"disabled", CopyUserKind::kDisabled}};
    ASSERT_TRUE(BeginImport());
    auto package = std::make_unique<VellumcrestInterOfficeDocuments>();
    package->Add(Entry(1, 1));
    package->Add(Entry(1, 2));
    // "unknown" is not in the office table at all, so a name the office has never heard of is
    // covered too.
    const std::vector<std::string> strangers{"nokey", "unset", "expired", "disabled", "unknown"};
    for (const std::string& name : strangers)
        package->Get(0).GetShareList().set_share(name, 1);
    // The second list lacks bob: the combined view marks him missing.
    package->Get(1).GetShareList().remove("bob");
    WritePackage(*package);
    // -2 is the wizard closed from outside. It keeps the package on disk, which the checks below
    // need; a Cancel would wipe it.
    wizard_result = -2;

    EXPECT_FALSE(doc.ReceiveInterOfficeCopy(PackageFolder()));

    // Loaded afresh from the folder, so that the check sees what the reception wrote and not the
    // object built above.
    std::unique_ptr<VellumcrestInterOfficeDocuments> stored;
    ASSERT_TRUE(VellumcrestInterOfficeDocuments::LoadFromFile(PackageFolder().toStdString(), stored));
    for (const std::string& name : strangers)
        EXPECT_FALSE(stored->Get(0).GetShareList().contains(name)) << name;
    // Bob is missing from the second list only. Cleaning goes by whether the user is valid, so he
    // stays in the first.
    EXPECT_TRUE(stored->Get(0).GetShareList().contains("bob"));
    EXPECT_EQ(seen_mode, kCreateWizInterOfficeCopy);
    ASSERT_TRUE(seen_snapshots);
    std::int32_t bob = 0;
    ASSERT_TRUE(seen_settings.share_list.get_permissions("bob", bob));
    // The marker shares one integer with the permission bits, so it is tested with a mask. Bob is
    // in one list of two and carries it; alice is in both and carries no marker.
    EXPECT_NE(bob & share_permission::kCombinedMissing, 0);
    std::int32_t alice = 0;
    ASSERT_TRUE(seen_settings.share_list.get_permissions("alice", alice));
    EXPECT_EQ(alice & share_permission::kCombinedMarkers, 0);
    for (const std::string& name : strangers)
        EXPECT_FALSE(seen_settings.share_list.contains(name)) << name;
}

// Both endings return false and leave neither a job nor a queued action. They differ in the files:
// Cancel is the user's decision and wipes them, while a wizard closed from outside decides
// nothing.
TEST_F(ReceiveInterOfficeCopyTest, CancelWipesThePackageWhileAWizardClosedFromOutsideKeepsIt)
{
    struct Case
    {
        int result;
        bool wiped;
    };
    for (const Case& c : {Case{kIdCancel, true}, Case{-2, false}}) {
        SCOPED_TRACE(c.result);
        CopyJobFixture run;
        ASSERT_TRUE(run.BeginImport());
        auto package = std::make_unique<VellumcrestInterOfficeDocuments>();
        package->Add(Entry(2));
        run.WritePackage(*package);
        run.wizard_result = c.result;

        EXPECT_FALSE(run.doc.ReceiveInterOfficeCopy(run.PackageFolder()));

        EXPECT_EQ(run.Wiped(run.PackageFolder() + "documents.dat"), c.wiped);
        // The entry has two versions, so the wipe has to reach the version files as well as
        // documents.dat.
        EXPECT_EQ(run.Wiped(run.VersionPath(2)), c.wiped);
        // The status line goes with the wipe: Cancel reports "Copy aborted", the outside close
        // says nothing of the kind.
        EXPECT_EQ(run.HasStatus("Copy aborted"), c.wiped);
        EXPECT_EQ(run.Queue().Count(), 0U);
        EXPECT_EQ(run.doc.GetStateObject().GetCopyJobCount(), 0);
    }
}

TEST_F(ReceiveInterOfficeCopyTest, APackageThatCannotBeReadShowsItsBoxAndStays)
{
    // The FIFO of the last case, kept from hanging the test.
    std::optional<FifoUnblocker> fifo;
    struct Case
    {
        const char* name;
        std::function<void(CopyJobFixture&)> write;
        // The start of the trace-log line that says why; null: not checked.
        const char* why = nullptr;
    };
    const std::vector<Case> cases{
        {"not a package",
         [](CopyJobFixture& f) {
             doc_session_fixture::WriteBytes(f.PackageFolder() + "documents.dat", "junk");
         }},
        {"a version file named outside the folder",
         [](CopyJobFixture& f) {
             // This package is well formed apart from the file name, which climbs out of the
             // folder. Storing it must succeed, so that the refusal comes from the reading side.
             VellumcrestInterOfficeDocuments package;
             package.Add(MakeEntry({{"..\\x", false, "Escapes"}}));
             ASSERT_TRUE(package.StoreToFile(f.PackageFolder().toStdString()));
         }},
        {"documents.dat a FIFO nobody writes to",
         [&fifo](CopyJobFixture& f) {
             fifo.emplace((f.PackageFolder() + "documents.dat").toStdString());
             ASSERT_TRUE(fifo->made());
         },
         "VellumcrestInterOfficeDocuments::LoadFromFile: open file failed - "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopyJobFixture f;
        ASSERT_TRUE(f.BeginImport());
        c.write(f);
        f.harness.prompter.Answer(PromptAnswer::Ok);
        // Capturing starts after the package is written, so a matching line comes from the
        // reception itself.
        const LogCapture log;

        EXPECT_FALSE(f.doc.ReceiveInterOfficeCopy(f.PackageFolder()));

        EXPECT_EQ(f.PromptTexts(), std::vector<QString>{"Unable to load master copy file."});
        // -1 means that no wizard was opened: the package is refused before the user is asked
        // anything about it.
        EXPECT_EQ(f.seen_mode, -1);
        EXPECT_FALSE(f.Wiped(f.PackageFolder() + "documents.dat"));
        if (c.why != nullptr)
            EXPECT_TRUE(log.contains_prefix(c.why));
        // Ends the helper before f and its folder go. In the cases that made no FIFO this does
        // nothing.
        fifo.reset();
    }
}

// An entry without versions is not passed over on the spot. It queues a type 52 action where a
// create would queue type 9, and the job moves on at the next CopyNextFile.
TEST_F(ReceiveInterOfficeCopyTest, EntriesWithoutVersionsAreSkippedWithTheirReasonAndTheRestIsCopied)
{
    const QString no_versions = QStringLiteral("Copy error: bad document state (no versions), skipping");
    struct Case
    {
        const char* name;
        // The versions of each entry, in package order.
        std::vector<int> versions;
        // The steps that run after the reception (a type 52 step, or the
        // upload of a create leaving the queue): each calls CopyNextFile.
        int next_steps;
        // Action types in the order queued: 52 for a skipped entry, 9 for a create.
        std::vector<int> queued;
        std::vector<QString> creates;
        std::size_t skipped;
        // True when the steps reach the end of the package: the job is gone and "Copy complete" is
        // shown.
        bool finished;
    };
    // In "second", {1, 0}, the reception queues the create (9), the first step queues the skip
    // (52), and the second step finds nothing left and ends the job. In "first", {0, 1}, the one
    // step queues the create and the job is still open. Skipped entries count in the numbering,
    // hence "2 of 2".
    const std::vector<Case> cases{
        {"first", {0, 1}, 1, {52, 9}, {"Creating document: Plan 2006.doc (2 of 2)..."}, 1, false},
        {"second", {1, 0}, 2, {9, 52}, {"Creating document: Plan 2006.doc (1 of 2)..."}, 1, true},
        {"two before one to copy",
         {0, 0, 2},
         2,
         {52, 52, 9},
         {"Creating document: Plan 2006.doc (3 of 3)..."},
         2,
         false},
        {"the only one", {0}, 1, {52}, {}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopyJobFixture f;
        ASSERT_TRUE(f.BeginImport());
        auto package = std::make_unique<VellumcrestInterOfficeDocuments>();
        std::uint32_t first_file = 1;
        for (const int versions : c.versions) {
            package->Add(Entry(versions, first_file));
            // File numbers run on through the whole package, so no two entries share a version
            // file. An empty entry uses none: with {0, 0, 2} the third entry still starts at 1.
            first_file += static_cast<std::uint32_t>(versions);
        }
        f.WritePackage(*package);
        f.complete = [](CreateWizInfo& info) { info.settings->folders = {"Target"}; };

        EXPECT_TRUE(f.doc.ReceiveInterOfficeCopy(f.PackageFolder()));
        // The test takes the place of the finished steps and calls CopyNextFile for job 1 itself.
        for (int step = 0; step < c.next_steps; ++step)
            f.doc.CopyNextFile(1, false);

        EXPECT_EQ(f.QueuedTypes(), c.queued);
        EXPECT_EQ(f.CreateTexts(), c.creates);
        EXPECT_EQ(static_cast<std::size_t>(std::count(f.Statuses().begin(), f.Statuses().end(), no_versions)),
                  c.skipped);
        EXPECT_EQ(f.HasJob(1), !c.finished);
        EXPECT_EQ(f.HasStatus("Copy complete"), c.finished);
    }
}

TEST_F(ReceiveInterOfficeCopyTest, FinishStartsAJobWhoseFirstStepCreatesTheFirstDocument)
{
    ASSERT_TRUE(BeginImport());
    auto package = std::make_unique<VellumcrestInterOfficeDocuments>();
    package->Add(Entry(1));
    WritePackage(*package);
    complete = [](CreateWizInfo& info) { info.settings->folders = {"Target"}; };

    EXPECT_TRUE(doc.ReceiveInterOfficeCopy(PackageFolder()));

    ASSERT_EQ(doc.GetStateObject().GetCopyJobCount(), 1);
    // Queuing the create does not move the job on; it still stands at its first position.
    EXPECT_EQ(PositionOf(1), (Position{0, 0}));
    EXPECT_EQ(QueuedTypes(), std::vector<int>{9});
    EXPECT_EQ(CreateTexts(), std::vector<QString>{"Creating document: Plan 2006.doc (1 of 1)..."});
}

} // namespace
} // namespace vc::test::copy_job_fixture

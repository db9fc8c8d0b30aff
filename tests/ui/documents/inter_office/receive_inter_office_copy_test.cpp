// A package received from another office: its share lists cleaned to the
// users valid here and written back, the wizard in its inter-office mode,
// and what Cancel and a wizard closed from outside leave of the files.
#include "copy_job_fixture.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "ui/documents/controller/doc_interface.h"

#include <gtest/gtest.h>

namespace vc::test::copy_job_fixture {
namespace {

class ReceiveInterOfficeCopyTest : public CopyJobFixture, public ::testing::Test
{
};

TEST_F(ReceiveInterOfficeCopyTest, NamesNotValidHereLeaveEveryShareListAndTheCleanedPackageIsWrittenBack)
{
    office = {{"alice", CopyUserKind::kValid},        {"bob", CopyUserKind::kValid},
              {"nokey", CopyUserKind::kNoKey},        {"unset", CopyUserKind::kUnsetKey},
              {"expired", CopyUserKind::kExpiredKey}, {"disabled", CopyUserKind::kDisabled}};
    ASSERT_TRUE(BeginImport());
    auto package = std::make_unique<VellumcrestInterOfficeDocuments>();
    package->Add(Entry(1, 1));
    package->Add(Entry(1, 2));
    const std::vector<std::string> strangers{"nokey", "unset", "expired", "disabled", "unknown"};
    for (const std::string& name : strangers)
        package->Get(0).GetShareList().set_share(name, 1);
    // The second list lacks bob: the combined view marks him missing.
    package->Get(1).GetShareList().remove("bob");
    WritePackage(*package);
    wizard_result = -2;

    EXPECT_FALSE(doc.ReceiveInterOfficeCopy(PackageFolder()));

    std::unique_ptr<VellumcrestInterOfficeDocuments> stored;
    ASSERT_TRUE(VellumcrestInterOfficeDocuments::LoadFromFile(PackageFolder().toStdString(), stored));
    for (const std::string& name : strangers)
        EXPECT_FALSE(stored->Get(0).GetShareList().contains(name)) << name;
    EXPECT_TRUE(stored->Get(0).GetShareList().contains("bob"));
    EXPECT_EQ(seen_mode, kCreateWizInterOfficeCopy);
    ASSERT_TRUE(seen_snapshots);
    std::int32_t bob = 0;
    ASSERT_TRUE(seen_settings.share_list.get_permissions("bob", bob));
    EXPECT_NE(bob & share_permission::kCombinedMissing, 0);
    std::int32_t alice = 0;
    ASSERT_TRUE(seen_settings.share_list.get_permissions("alice", alice));
    EXPECT_EQ(alice & share_permission::kCombinedMarkers, 0);
    for (const std::string& name : strangers)
        EXPECT_FALSE(seen_settings.share_list.contains(name)) << name;
}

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
        EXPECT_EQ(run.Wiped(run.VersionPath(2)), c.wiped);
        EXPECT_EQ(run.HasStatus("Copy aborted"), c.wiped);
        EXPECT_EQ(run.Queue().Count(), 0U);
        EXPECT_EQ(run.doc.GetStateObject().GetCopyJobCount(), 0);
    }
}

TEST_F(ReceiveInterOfficeCopyTest, APackageThatCannotBeReadShowsItsBoxAndStays)
{
    struct Case
    {
        const char* name;
        std::function<void(CopyJobFixture&)> write;
    };
    const std::vector<Case> cases{
        {"not a package",
         [](CopyJobFixture& f) {
             doc_session_fixture::WriteBytes(f.PackageFolder() + "documents.dat", "junk");
         }},
        {"a version file named outside the folder",
         [](CopyJobFixture& f) {
             VellumcrestInterOfficeDocuments package;
             package.Add(MakeEntry({{"..\\x", false, "Escapes"}}));
             ASSERT_TRUE(package.StoreToFile(f.PackageFolder().toStdString()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopyJobFixture f;
        ASSERT_TRUE(f.BeginImport());
        c.write(f);
        f.harness.prompter.Answer(PromptAnswer::Ok);

        EXPECT_FALSE(f.doc.ReceiveInterOfficeCopy(f.PackageFolder()));

        EXPECT_EQ(f.PromptTexts(), std::vector<QString>{"Unable to load master copy file."});
        EXPECT_EQ(f.seen_mode, -1);
        EXPECT_FALSE(f.Wiped(f.PackageFolder() + "documents.dat"));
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
    EXPECT_EQ(PositionOf(1), (Position{0, 0}));
    EXPECT_EQ(QueuedTypes(), std::vector<int>{9});
    EXPECT_EQ(CreateTexts(), std::vector<QString>{"Creating document: Plan 2006.doc (1 of 1)..."});
}

} // namespace
} // namespace vc::test::copy_job_fixture

// What the versions dialog's Export and Archive ask of the controller: the
// chosen version is written, and the document is neither marked read nor
// are receipts asked about, also when the archive wizard was cancelled.
#include "work_with_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace vc::test::doc_versions_services_test {
namespace {

using work_with_fixture::ReadBytes;
using work_with_fixture::WorkWithFixture;
using work_with_fixture::WrittenContent;

// Each case runs one version command on a fresh fixture and checks its own result through
// `written`; the checks after it hold for all three cases.
TEST(DocVersionsServices, ExportAndArchiveOfAVersionLeaveReadMarksAndReceiptsAlone)
{
    struct Case
    {
        const char* name;
        std::function<void(WorkWithFixture&)> run;
        std::function<void(WorkWithFixture&)> written;
    };
    const std::vector<Case> cases = {
        {"Export",
         [](WorkWithFixture& f) {
             // `written` reads back this same path, so the two literals have to stay equal.
             f.dialogs.saved_path = f.harness.data_folder.path() + QStringLiteral("/Plan-1.odt");
             f.doc.ExportVersion(1, 1, nullptr);
         },
         [](WorkWithFixture& f) {
             EXPECT_EQ(ReadBytes(f.harness.data_folder.path() + QStringLiteral("/Plan-1.odt")),
                       WrittenContent(1, 1));
         }},
        {"Archive, the wizard finished",
         [](WorkWithFixture& f) {
             f.dialogs.archive_answer = kPromptOk;
             f.doc.ArchiveVersion(1, 1, nullptr);
         },
         [](WorkWithFixture& f) { EXPECT_EQ(f.dialogs.archive_requests.size(), 1u); }},
        {"Archive, the wizard cancelled",
         [](WorkWithFixture& f) {
             // Cancelling does not undo the request: the wizard was still opened once, so this
             // case expects one archive request just like the finished one.
             f.dialogs.archive_answer = kPromptCancel;
             f.doc.ArchiveVersion(1, 1, nullptr);
         },
         [](WorkWithFixture& f) { EXPECT_EQ(f.dialogs.archive_requests.size(), 1u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkWithFixture f;
        // With this warning left on, Export could bring up a box and the check for an empty prompt
        // list would no longer speak for the command itself.
        f.harness.frame.options.SetShowWarning(WarningShowFlag::Export, false);
        ASSERT_TRUE(f.Begin());
        // The newest version is 2 while the commands name version 1, so the comparison with
        // WrittenContent(1, 1) shows that the chosen version was written and not the latest.
        f.Know(1, {.complete = 2, .synced = 2});
        c.run(f);
        c.written(f);
        EXPECT_TRUE(f.PromptTexts().empty());
        EXPECT_EQ(f.Queue().Count(), 0u) << "no read mark and no receipt";
    }
}

} // namespace
} // namespace vc::test::doc_versions_services_test

// Review probes for the names Copy... gives: a taken name whose next name is
// itself (the count is at its largest) and a name that "Copy of " pushes past
// the file system's 255 bytes.
#include "import_fixture.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QFile>

namespace vc::test::review_probe_copy_names_test {
namespace {

using import_fixture::ImportFixture;

// The import takes the next name while the current one is taken: a next name
// equal to the current one never ends the loop (a document named so by
// another user, copied into its own folder, freezes the window).
TEST(ReviewProbeCopyNames, TheNextNameOfATakenNameIsNeverTheSameName)
{
    for (const char* name :
         {"Copy (4294967295) of Report.doc", "Copy (99999999999999999999) of Report.doc"}) {
        SCOPED_TRACE(name);
        const QString taken = CDocInterface::NextCopyName(QString::fromLatin1(name), "Report.doc");
        EXPECT_NE(CDocInterface::NextCopyName(taken, "Report.doc"), taken);
    }
}

// A file of the user's at the working path of a copy whose name is near the
// limit: the copy's next name must fit, or the person be told why it cannot.
TEST(ReviewProbeCopyNames, AUsersFileAtTheWorkingPathOfALongNameLeavesTheCopyAPlace)
{
    ImportFixture f;
    ASSERT_TRUE(f.BeginImport());
    f.ImportWizard(false);
    const QString name = QString(246, QLatin1Char('r')) + ".doc"; // 250 bytes
    const QString folder = f.folders.GetTempFolder(true) + "TEMP0001";
    doc_session_fixture::WriteBytes(folder + "/" + name, "the copy");
    const QString users = f.WorkFolder() + "Projects/" + name;
    doc_session_fixture::WriteBytes(users, "saved by the user");
    const LogCapture log;

    const bool imported = f.doc.ImportDirectory(folder, "Vellumcrest - Copy Documents");

    EXPECT_EQ(doc_session_fixture::ReadBytes(users), "saved by the user");
    EXPECT_TRUE(imported);
}

// The same through the import of the copies: a document of that name in the
// target folder. The engine's answer fails after many asks only so that the
// probe ends; the import asks for ever.
TEST(ReviewProbeCopyNames, CopyingALargestCountNameIntoItsOwnFolderEnds)
{
    ImportFixture f;
    ASSERT_TRUE(f.BeginImport());
    f.ImportWizard(false);
    const QString name = "Copy (4294967295) of Report.doc";
    const QString folder = f.folders.GetTempFolder(true) + "TEMP0001";
    doc_session_fixture::WriteBytes(folder + "/" + name, "the copy");
    f.Exists("copy (4294967295) of report.doc", 40);
    constexpr int kEnough = 1000;
    const auto answer = f.harness.engine.script.matching_object;
    int asks = 0;
    f.harness.engine.script.matching_object = [&](const std::vector<std::string>& parts, std::int64_t& id) {
        return ++asks < kEnough && answer(parts, id);
    };

    f.doc.ImportDirectory(folder, "Vellumcrest - Copy Documents");

    EXPECT_LT(asks, kEnough) << "the import kept asking for the same taken name";
}

} // namespace
} // namespace vc::test::review_probe_copy_names_test

// A record that does not fit its mode is our own caller's mistake: the wizard
// logs what is wrong and ends the process.
#include "create_wiz_bench.h"
#include "support/fatal_cases.h"
#include "ui/documents/create_wizard/create_wiz_dlg.h"

#include <gtest/gtest.h>

namespace vc::test::create_wiz_dlg_death_test {
namespace {

using create_wiz_bench::CreateWizBench;

// Runs in the child process that EXPECT_EXIT starts, so the bench, its files and the wizard never
// exist in the test's own process. Reaching the end without a fatal log would return normally,
// which the death test counts as a failure.
void Construct(std::int32_t mode, int file_count, const char* directory)
{
    // This has to come before the wizard is constructed: EXPECT_EXIT matches its pattern against
    // the child's stderr, so the fatal text must be sent there.
    log_to_stderr();
    CreateWizBench bench(mode);
    for (int index = 0; index < file_count; ++index)
        bench.files.append(QStringLiteral("/tmp/file%1.txt").arg(index));
    bench.info.directory = QString::fromLatin1(directory);
    CCreateWizDlg wizard(bench.info);
}

TEST(CreateWizDlgDeathTest, ARecordThatDoesNotFitItsModeIsFatalWithItsLogText)
{
    // Each row breaks its mode in one way: a new document takes at most one file and is given two,
    // while the imports get no files or an empty directory.
    const struct
    {
        std::int32_t mode;
        int files;
        const char* directory;
        const char* log_text;
    } cases[] = {
        {kCreateWizNewDocument, 2, "", "create mode not initialised properly"},
        {kCreateWizImportFiles, 0, "", "import mode not initialised properly"},
        {kCreateWizImportDirectory, 0, "", "import directory mode not initialised properly"},
        {kCreateWizImportDetected, 0, "", "check new files import mode not initialised properly"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log_text);
        // The pattern is searched for within the output, so text may precede it, but the message
        // and the function name must come in this order.
        EXPECT_EXIT(Construct(c.mode, c.files, c.directory), ::testing::ExitedWithCode(255),
                    std::string("CCreateWizDlg::CCreateWizDlg - ") + c.log_text +
                        ".*Function: CCreateWizDlg::CCreateWizDlg");
    }
}

TEST(CreateWizDlgDeathTest, RecordsThatFitTheirModeAreAccepted)
{
    // These are the accepted neighbours of the fatal rows. A new document passes with 0 or 1 files
    // where 2 is fatal, and a file import passes with 1 where 0 is fatal.
    const struct
    {
        std::int32_t mode;
        int files;
        const char* directory;
    } cases[] = {
        {kCreateWizNewDocument, 0, ""},         {kCreateWizNewDocument, 1, ""},
        {kCreateWizNewFolder, 0, ""},           {kCreateWizImportFiles, 1, ""},
        {kCreateWizImportDirectory, 0, "/tmp"}, {kCreateWizImportDetected, 3, ""},
        {kCreateWizInterOfficeCopy, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        CreateWizBench bench(c.mode);
        for (int index = 0; index < c.files; ++index)
            bench.files.append(QStringLiteral("/tmp/file%1.txt").arg(index));
        bench.info.directory = QString::fromLatin1(c.directory);
        CCreateWizDlg wizard(bench.info);
        EXPECT_EQ(wizard.GetPageCount(), 2);
        // The folder page exists in the new-folder mode alone, and its pointer is null in the
        // others, although the page count is two in every row.
        EXPECT_EQ(wizard.FolderPage() != nullptr, c.mode == kCreateWizNewFolder);
    }
}

} // namespace
} // namespace vc::test::create_wiz_dlg_death_test

// An import batch is kept in the session state, which every later session
// start reads back: a batch whose path list the state could not read back is
// refused with a box before anything is stored, and the state as it was
// still reads back.
#include "import_fixture.h"
#include "support/log_capture.h"
#include "support/ui/hard_to_compress_files.h"
#include "ui/backup/iterator/path_block.h"

#include <gtest/gtest.h>

#include <QDir>

namespace vc::test::import_batch_limit_test {
namespace {

using import_fixture::ImportFixture;

std::vector<std::int64_t> StoredBatches(const ImportFixture& f)
{
    std::vector<std::int64_t> ids;
    if (const std::unique_ptr<CDocState> stored = f.local_state.StoredState())
        stored->GetFileIteratorIDs(ids);
    return ids;
}

// A directory, imported once just under the limit and again, with a few more
// files, just over it.
TEST(ImportBatchLimit, ABatchJustUnderTheStoredLimitIsStoredAndOneJustOverIsRefused)
{
    ImportFixture f;
    ASSERT_TRUE(f.BeginImport());
    f.ImportWizard();
    const QString folder = f.Outside("many");
    ASSERT_TRUE(QDir().mkpath(folder));
    HardToCompressFiles files(folder.toStdString());
    const auto counts = files.CountsAround(kMaxStoredPathListLength, 0.005);

    files.MakeFiles(counts.under);
    ASSERT_TRUE(f.doc.ImportDirectory(folder, QString()));
    std::vector<std::int64_t> batches;
    f.doc.GetStateObject().GetFileIteratorIDs(batches);
    ASSERT_EQ(batches.size(), 1u);
    const std::int64_t under = batches[0];
    EXPECT_EQ(f.StoredIndex(under), 0);
    const std::size_t queued = f.Queue().Count();

    f.harness.prompter.Answer(PromptAnswer::Ok);
    const LogCapture log;
    files.MakeFiles(counts.over);
    EXPECT_FALSE(f.doc.ImportDirectory(folder, QString()));
    EXPECT_EQ(f.PromptTexts(),
              std::vector<QString>{"There are too many files to import in one batch.\nPlease "
                                   "import fewer files at a time."});
    EXPECT_TRUE(log.contains("CDocInterface::ImportDirectory - a batch of " + std::to_string(counts.over) +
                             " files is too large to store"));
    EXPECT_EQ(f.Queue().Count(), queued);
    f.doc.GetStateObject().GetFileIteratorIDs(batches);
    EXPECT_EQ(batches, std::vector<std::int64_t>{under});
    EXPECT_EQ(f.StoredIndex(under), 0);
    EXPECT_EQ(StoredBatches(f), std::vector<std::int64_t>{under});
}

} // namespace
} // namespace vc::test::import_batch_limit_test

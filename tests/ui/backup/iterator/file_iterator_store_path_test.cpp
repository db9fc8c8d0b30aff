// Store paths of the file iterator's kinds: a backup job's files go below
// "Backup Job - NAME [ID]", under "Desktop" for the desktop folder's files
// and "My Computer" with the absolute path's components otherwise; a folder
// import keeps the folders below its root; working-folder files lose the
// working folder. A store path splits into folder components and a name;
// one without a folder or a name is our own misuse and fatal.
#include "support/fatal_cases.h"
#include "support/log_to_stderr.h"
#include "ui/backup/iterator/vellumcrest_file_iterator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Iterator = VellumcrestFileIterator;
using Strings = std::vector<std::string>;

// Given to GetStorePath as its desktop argument and only compared as text: the job below is built
// without folders or files, so none of these paths has to be on disk.
const char* const kDesktop = "/home/alice/Desktop";

TEST(FileIteratorStorePath, ABackupJobsFilesGoBelowItsFolderByPlace)
{
    // Number, name and destination come back as the first two components of a store path,
    // "D\Backup Job - Daily [42]". The empty lists do no harm, since GetStorePath takes the path
    // to translate as an argument.
    const Iterator job(Strings{}, 42, "Daily", Strings{}, "D");
    struct Case
    {
        const char* path;
        const char* store_path;
    };
    const Case cases[] = {
        {"/data/a.txt", "D\\Backup Job - Daily [42]\\My Computer\\data\\a.txt"},
        {"/data/sub/b.txt", "D\\Backup Job - Daily [42]\\My Computer\\data\\sub\\b.txt"},
        {"/home/alice/Desktop/a.txt", "D\\Backup Job - Daily [42]\\Desktop\\a.txt"},
        {"/home/alice/Desktop/notes/b.txt", "D\\Backup Job - Daily [42]\\Desktop\\notes\\b.txt"},
        // Only the desktop folder itself, not a folder whose name begins like it.
        {"/home/alice/Desktop2/c.txt",
         "D\\Backup Job - Daily [42]\\My Computer\\home\\alice\\Desktop2\\c.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(job.GetStorePath(c.path, kDesktop), c.store_path) << c.path;
        // The desktop folder may come with or without a trailing slash and must give the same
        // store path, otherwise the same file would land in two places.
        EXPECT_EQ(job.GetStorePath(c.path, std::string(kDesktop) + "/"), c.store_path) << c.path;
    }

    Strings folders;
    std::string name;
    // The last component becomes the name and all before it become folders in their order, so five
    // components give four folders and "a.txt".
    SplitStorePath(job.GetStorePath("/data/a.txt", kDesktop), folders, name);
    EXPECT_EQ(folders, (Strings{"D", "Backup Job - Daily [42]", "My Computer", "data"}));
    EXPECT_EQ(name, "a.txt");
}

TEST(FileIteratorStorePath, ImportsKeepWhatLiesBelowTheirFolder)
{
    // Files chosen singly lose their local folders altogether: of "/data/sub/a.txt" only "a.txt"
    // is kept and put below the joined destination "Projects\2024".
    const Iterator files(Strings{}, Strings{"Projects", "2024"});
    EXPECT_EQ(files.GetStorePath("/data/sub/a.txt", ""), "Projects\\2024\\a.txt");

    // Here only the root is cut off. "/data/import/sub/deep/b.txt" leaves "sub/deep/b.txt", whose
    // slashes become backslashes below "Projects".
    const Iterator folder("/data/import", true, Strings{"Projects"});
    EXPECT_EQ(folder.GetRootDirectory(), "/data/import");
    EXPECT_EQ(folder.GetStorePath("/data/import/a.txt", ""), "Projects\\a.txt");
    EXPECT_EQ(folder.GetStorePath("/data/import/sub/deep/b.txt", ""), "Projects\\sub\\deep\\b.txt");
    // A folder import may have no destination at all, unlike the chosen files above. Its store
    // path must then begin with the first folder below the root and not with a backslash, which
    // SplitStorePath treats as misuse.
    const Iterator undestined("/data/import", true, Strings{});
    EXPECT_EQ(undestined.GetStorePath("/data/import/sub/b.txt", ""), "sub\\b.txt");

    // The constructor drops the trailing slash of the working folder, as GetDestination shows, and
    // nothing is put in front of what is left of the path.
    const Iterator work(Strings{}, "/home/alice/.vellumcrest/work/");
    EXPECT_EQ(work.GetDestination(), "/home/alice/.vellumcrest/work");
    EXPECT_EQ(work.GetStorePath("/home/alice/.vellumcrest/work/Reports/May/plan.txt", ""),
              "Reports\\May\\plan.txt");
}

TEST(FileIteratorStorePath, MisuseIsFatal)
{
    // The last field is the function the fatal report has to name. SplitStorePath reports under
    // GetCurrentFileVellumcrestPath, so a change of that text breaks the first three cases.
    static const vc::test::FatalCase cases[] = {
        {"a file without a folder",
         [] {
             Strings f;
             std::string n;
             SplitStorePath("a.txt", f, n);
         },
         "VellumcrestFileIterator::GetCurrentFileVellumcrestPath"},
        {"an empty name",
         [] {
             // The literal is "D" and one backslash, so there is a folder but nothing after it to
             // serve as the name.
             Strings f;
             std::string n;
             SplitStorePath("D\\", f, n);
         },
         "VellumcrestFileIterator::GetCurrentFileVellumcrestPath"},
        {"a leading backslash",
         [] {
             // A leading backslash would make an empty first folder in front of "D".
             Strings f;
             std::string n;
             SplitStorePath("\\D\\a", f, n);
         },
         "VellumcrestFileIterator::GetCurrentFileVellumcrestPath"},
        {"no destination component", [] { Iterator it(Strings{}, Strings{}); },
         "VellumcrestFileIterator::VellumcrestFileIterator"},
        {"a root folder ending in /", [] { Iterator it("/data/", true, Strings{"D"}); },
         "VellumcrestFileIterator::VellumcrestFileIterator"},
        {"a job destination ending in \\", [] { Iterator it(Strings{}, 1, "J", Strings{}, "D\\"); },
         "VellumcrestFileIterator::VellumcrestFileIterator"},
        {"a path outside the root",
         [] { (void)Iterator("/data", true, Strings{"D"}).GetStorePath("/etc/a", ""); },
         "VellumcrestFileIterator::GetCurrentFileVellumcrestPath"},
        {"a current path before the first file", [] { (void)Iterator().GetCurrentFileLocalPath(); },
         "VellumcrestFileIterator::GetCurrentFileLocalPath"},
        {"the root of another kind", [] { (void)Iterator().GetRootDirectory(); },
         "VellumcrestFileIterator::GetRootDirectory"},
    };
    vc::test::expect_fatal_cases(cases);
}

TEST(FileIteratorStorePath, AStorePathWithoutAFolderIsAnInvalidPath)
{
    // EXPECT_EXIT runs the block in a child process and matches the text against that child's
    // standard error, so the log has to be sent there first, inside the block.
    EXPECT_EXIT(
        {
            vc::test::log_to_stderr();
            Strings folders;
            std::string name;
            SplitStorePath("a.txt", folders, name);
        },
        ::testing::ExitedWithCode(255), "invalid path");
}

} // namespace

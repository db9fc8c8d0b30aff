// Name wiping and the removal of emptied folder trees, in temporary folders.
#include "support/fatal_cases.h"
#include "ui/shell/secure_delete/secure_remove_directory.h"
#include "ui/shell/secure_delete/secure_wipe_prng.h"
#include "ui/shell/secure_delete/wipe_file_name.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <sys/stat.h>
#include <unistd.h>

namespace vc::test {
namespace wipe_file_name_test {
namespace {

using vc::shell::SecureWipePRNG;

// Fills the whole seed with one value, so that two generators given the same value draw the same
// names. The tests use this to foretell random names, and otherwise compare the listing of a
// temporary folder before and after a call. Names are checked first, for length, collisions and
// unusable input, and then the removal of folder trees, which must either succeed completely or
// change nothing.
void SeedWith(SecureWipePRNG& generator, std::uint8_t value)
{
    std::array<std::uint8_t, SecureWipePRNG::kSeedBytes> seed{};
    seed.fill(value);
    generator.Seed(seed.data());
}

// A temporary folder with a generator that is seeded on construction, since an unseeded one may
// not draw.
class Folder
{
public:
    Folder() { SeedWith(generator, 5); }
    QString Path(const QString& name) const { return dir.path() + "/" + name; }
    void Write(const QString& name) const
    {
        // Creates missing parent folders, so a test can write top/a/b/file in one step.
        QDir().mkpath(QFileInfo(Path(name)).path());
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    // Every entry below the folder, by its path inside it.
    QStringList Tree() const
    {
        QStringList entries;
        // Links are listed but not entered, as following them would need a further flag. System
        // and Hidden bring in pipes, dangling links and dot names.
        QDirIterator walk(dir.path(), QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                          QDirIterator::Subdirectories);
        while (walk.hasNext())
            entries.append(walk.next().mid(dir.path().size() + 1));
        // The order of a folder walk is not defined, so two listings can be compared only once
        // sorted.
        entries.sort();
        return entries;
    }

    QTemporaryDir dir;
    SecureWipePRNG generator;
};

// Short names are lengthened to 16 characters and longer ones keep their length: 5 becomes 16, 30
// stays 30.
TEST(WipeFileName, ThreeRandomHexNamesAsLongAsTheNameAndAtLeastSixteen)
{
    const struct
    {
        int length;
        int expected;
    } cases[] = {{5, 16}, {16, 16}, {30, 30}, {255, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        Folder f;
        const QString name(c.length, 'a');
        f.Write(name);
        std::string renamed;
        ASSERT_TRUE(vc::shell::WipeFileName(f.Path(name).toStdString(), f.generator, renamed));
        const QStringList left = f.Tree();
        // Must hold before the single entry is used below; it also shows that no intermediate name
        // was left behind.
        ASSERT_EQ(left.size(), 1);
        EXPECT_EQ(renamed, f.Path(left[0]).toStdString());
        EXPECT_TRUE(QRegularExpression(QString("^[0-9A-F]{%1}$").arg(c.expected)).match(left[0]).hasMatch())
            << left[0].toStdString();
    }
}

// The first name to be drawn already belongs to another file, which must be neither overwritten
// nor counted as a rename.
TEST(WipeFileName, ATakenNameDrawsAnotherAndThreeRenamesStillHappen)
{
    Folder f;
    f.Write("plan.txt");
    // A twin of the generator knows the names it will draw.
    SecureWipePRNG twin;
    SeedWith(twin, 5);
    const std::string path = f.Path("plan.txt").toStdString();
    const QString taken = QString::fromStdString(vc::shell::GetSecureRandomFileName(twin, path));
    f.Write(taken);
    std::string expected;
    // The taken name was the first draw, so the three renames use draws two to four and the last
    // of them is the final name.
    for (int draw = 0; draw < 3; ++draw)
        expected = vc::shell::GetSecureRandomFileName(twin, path);

    std::string renamed;
    ASSERT_TRUE(vc::shell::WipeFileName(path, f.generator, renamed));
    EXPECT_EQ(renamed, f.Path(QString::fromStdString(expected)).toStdString());
    QFile untouched(f.Path(taken));
    ASSERT_TRUE(untouched.open(QIODevice::ReadOnly));
    EXPECT_EQ(untouched.readAll(), "x");
    // The file that held the taken name and the renamed one, nothing else.
    EXPECT_EQ(f.Tree().size(), 2);
}

TEST(WipeFileName, ANameThatIsEmptyOrTooLongIsFatal)
{
    const FatalCase cases[] = {
        {"empty",
         [] {
             SecureWipePRNG generator;
             SeedWith(generator, 1);
             // The path ends in a slash, so the part after it, the name, is empty.
             vc::shell::GetSecureRandomFileName(generator, "/tmp/folder/");
         },
         "GetSecureRandomFileName"},
        {"261 bytes",
         [] {
             SecureWipePRNG generator;
             SeedWith(generator, 1);
             vc::shell::GetSecureRandomFileName(generator, "/tmp/" + std::string(261, 'n'));
         },
         "GetSecureRandomFileName"},
    };
    expect_fatal_cases(cases);
}

// Every tree here holds something other than a folder, and the call must find it before it renames
// anything.
TEST(SecureRemoveDirectory, ATreeHoldingAnythingButFoldersIsRefusedWithNothingRenamed)
{
    const struct
    {
        const char* what;
        void (*make)(Folder&);
        // Cases that leave this out get the ordinary tree; only the case with a link at the top
        // names another folder.
        const char* folder = "top/";
    } cases[] = {
        {"a file at the top", [](Folder& f) { f.Write("top/file"); }},
        {"a file two levels down", [](Folder& f) { f.Write("top/a/b/file"); }},
        {"a link to a folder outside",
         [](Folder& f) {
             QDir().mkpath(f.Path("top/a"));
             QDir().mkpath(f.Path("outside"));
             ASSERT_EQ(
                 symlink(f.Path("outside").toStdString().c_str(), f.Path("top/a/l").toStdString().c_str()),
                 0);
         }},
        {"the top itself a link to a folder",
         [](Folder& f) {
             QDir().mkpath(f.Path("outside/a"));
             ASSERT_EQ(symlink(f.Path("outside").toStdString().c_str(), f.Path("link").toStdString().c_str()),
                       0);
         },
         "link/"},
        {"a pipe",
         [](Folder& f) {
             QDir().mkpath(f.Path("top/a"));
             ASSERT_EQ(mkfifo(f.Path("top/a/p").toStdString().c_str(), 0600), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        // These empty folders could be removed by themselves. A removal that began before the
        // whole tree was checked would change them and show up in the listing.
        QDir().mkpath(f.Path("top/empty/deeper"));
        c.make(f);
        const QStringList before = f.Tree();
        EXPECT_FALSE(vc::shell::SecureRemoveDirectory(f.generator, f.Path(c.folder).toStdString()));
        // Covers the folder outside as well, so following a link out of the tree would be noticed.
        EXPECT_EQ(f.Tree(), before);
    }
}

// Removal has to work from the bottom up, because a folder can be removed only when it is empty: c
// goes before b, and b before a.
TEST(SecureRemoveDirectory, AnEmptyTreeIsRenamedAndRemovedDeepestFirst)
{
    Folder f;
    QDir().mkpath(f.Path("top/a/b/c"));
    QDir().mkpath(f.Path("top/d"));
    // A neighbour of the tree that must keep its name.
    f.Write("beside");
    EXPECT_TRUE(vc::shell::SecureRemoveDirectory(f.generator, f.Path("top/").toStdString()));
    EXPECT_EQ(f.Tree(), QStringList{"beside"});
    // A folder that does not exist is reported as a failure, not as already removed.
    EXPECT_FALSE(vc::shell::SecureRemoveDirectory(f.generator, f.Path("missing").toStdString()));
}

} // namespace
} // namespace wipe_file_name_test
} // namespace vc::test

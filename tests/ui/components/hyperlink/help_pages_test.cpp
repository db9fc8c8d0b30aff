// Where the program finds its help pages: beside it in the build, in the
// data folder once installed, and the place beside it when neither holds them.
#include "support/temp_dir.h"
#include "ui/components/hyperlink/help_pages.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <vector>

namespace vc::test {
namespace {

TEST(HelpPages, TheFolderBesideTheProgramOrElseTheInstalledOne)
{
    const struct
    {
        const char* name;
        std::vector<const char*> with_index; // folders below the root that hold an index
        const char* found;
    } cases[] = {
        {"build: beside the program", {"bin/help"}, "bin/help"},
        {"installed: the data folder", {"share/vellumcrest/help"}, "share/vellumcrest/help"},
        {"both: beside the program", {"share/vellumcrest/help", "bin/help"}, "bin/help"},
        {"neither: beside the program", {}, "bin/help"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root_dir;
        const QDir root(QString::fromStdString(root_dir.path().string()));
        ASSERT_TRUE(root.mkpath(QStringLiteral("bin")));
        // A help folder without its index does not count.
        ASSERT_TRUE(root.mkpath(QStringLiteral("share/vellumcrest/help")));
        for (const char* folder : c.with_index) {
            ASSERT_TRUE(root.mkpath(QString::fromUtf8(folder)));
            QFile index(root.filePath(QString::fromUtf8(folder) + QStringLiteral("/index.html")));
            ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        }
        EXPECT_EQ(FindHelpFolder(root.filePath(QStringLiteral("bin"))),
                  QDir::cleanPath(root.filePath(QString::fromUtf8(c.found))));
    }
}

TEST(HelpPages, EachTopicHasAPageOfItsOwn)
{
    QStringList names;
    for (const HelpTopic topic : kHelpTopics)
        names << HelpPageName(topic);
    EXPECT_EQ(names.removeDuplicates(), 0) << names.join(' ').toStdString();
    EXPECT_EQ(HelpPageName(HelpTopic::Index), "index.html");
}

} // namespace
} // namespace vc::test

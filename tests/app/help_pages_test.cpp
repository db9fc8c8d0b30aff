// The help pages the build puts beside the program: every topic's page is
// there, and every page, stylesheet and anchor a page links to exists, so
// that no link of the help leads nowhere.
#include "ui/components/hyperlink/help_pages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <gtest/gtest.h>

namespace vc::app {
namespace {

// The built program's folder, seen from the test program's.
QString BuiltProgramHelp()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../src/app/help"));
}

QString Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The targets of a page's href and src attributes.
QStringList LinksOf(const QString& html)
{
    static const QRegularExpression link(QStringLiteral(R"re((?:href|src)\s*=\s*"([^"]*)")re"));
    QStringList links;
    for (auto match = link.globalMatch(html); match.hasNext();)
        links << match.next().captured(1);
    return links;
}

// Every broken link below the pages reachable from the index, as "page -> target".
QStringList BrokenLinks(const QString& folder)
{
    QStringList broken;
    QSet<QString> seen;
    QStringList pending{QDir(folder).filePath(HelpPageName(HelpTopic::Index))};
    while (!pending.isEmpty()) {
        const QString page = QFileInfo(pending.takeFirst()).absoluteFilePath();
        if (seen.contains(page))
            continue;
        seen.insert(page);
        const QString html = Read(page);
        for (const QString& target : LinksOf(html)) {
            const QUrl url(target);
            if (!url.scheme().isEmpty())
                continue; // web and mail addresses are not the help's own
            const QString file = url.path().isEmpty() ? page : QFileInfo(page).dir().filePath(url.path());
            if (!QFileInfo(file).isFile()) {
                broken << QFileInfo(page).fileName() + " -> " + target;
                continue;
            }
            if (url.hasFragment() && !Read(file).contains(QStringLiteral("id=\"%1\"").arg(url.fragment())))
                broken << QFileInfo(page).fileName() + " -> " + target + " (no such anchor)";
            if (file.endsWith(QStringLiteral(".html")))
                pending << file;
        }
    }
    return broken;
}

TEST(HelpPages, EveryTopicsPageIsBesideTheBuiltProgram)
{
    const QString folder = BuiltProgramHelp();
    for (const HelpTopic topic : kHelpTopics) {
        const QString page = QDir(folder).filePath(HelpPageName(topic));
        EXPECT_TRUE(QFileInfo(page).isFile()) << page.toStdString();
        EXPECT_TRUE(Read(page).contains(QStringLiteral("<title>"))) << page.toStdString();
    }
    EXPECT_EQ(FindHelpFolder(QFileInfo(folder).absolutePath()), folder);
}

TEST(HelpPages, EveryLinkOfThePagesLeadsToAFileThatExists)
{
    EXPECT_EQ(BrokenLinks(BuiltProgramHelp()).join(QLatin1Char('\n')).toStdString(), "");
    // The index reaches every topic.
    const QString index = Read(QDir(BuiltProgramHelp()).filePath(HelpPageName(HelpTopic::Index)));
    for (const HelpTopic topic : kHelpTopics)
        if (topic != HelpTopic::Index)
            EXPECT_TRUE(LinksOf(index).contains(HelpPageName(topic))) << HelpPageName(topic).toStdString();
}

TEST(HelpPages, TheLinkCheckFindsABrokenLink)
{
    const QString folder = QDir::tempPath() + QStringLiteral("/vc-help-link-check-") +
                           QString::number(QCoreApplication::applicationPid());
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile index(QDir(folder).filePath(QStringLiteral("index.html")));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write(
        R"(<a href="index.html">here</a> <a href="gone.html">gone</a> <a href="https://example.org/">web</a>)");
    index.close();
    EXPECT_EQ(BrokenLinks(folder), QStringList{QStringLiteral("index.html -> gone.html")});
    QDir(folder).removeRecursively();
}

} // namespace
} // namespace vc::app

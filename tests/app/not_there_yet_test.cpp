// What the help pages and the README say is not there yet, against the
// program: every statement of it (the help's "Not there yet" notes, any
// sentence of the help or the README's "What it does not do" list that
// says a command is not available, is still being built, or waits until
// something lands) must name at least one command or area the program still
// answers "This command is not available in this version." for, or still
// composes a stand-in for; and every command a help note names as a menu
// item must be one of them. When a part lands, its stand-in goes and this
// test points at the sentences that still say otherwise.
#include "app/client_app.h"
#include "app/main_frame.h"
#include "app/main_frame_wiring.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "support/test_paths.h"
#include "support/ui/scripted_prompter.h"
#include "ui/shell/ports/null_areas.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include <typeinfo>

namespace vc::app {
namespace {

// One statement of what is not there yet: where it stands, its text as
// written (with the help's markup) and as read.
struct NotYetStatement
{
    QString where;
    QString written;
    QString text;
};

QString ReadSource(const QString& relative)
{
    QFile file(QDir(QString::fromStdString(test::source_dir().string())).filePath(relative));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString Plain(QString written)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    written.replace(tag, QStringLiteral(" "))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return written.replace(blanks, QStringLiteral(" ")).trimmed();
}

// Sentences end with a full stop before a capital letter.
QStringList Sentences(const QString& text)
{
    static const QRegularExpression end(QStringLiteral("(?<=\\.)\\s+(?=[A-Z])"));
    return text.split(end, Qt::SkipEmptyParts);
}

bool SaysNotYet(const QString& text)
{
    static const QRegularExpression not_yet(
        QStringLiteral("not available|still being built|not composed yet|placeholder|comes later|"
                       "\\buntil\\b.{0,200}?\\blands?\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return not_yet.match(text).hasMatch();
}

// The help's notes under "Not there yet", and its other sentences that say so.
std::vector<NotYetStatement> HelpStatements(const QString& page, const QString& html)
{
    std::vector<NotYetStatement> statements;
    static const QRegularExpression section(QStringLiteral("<h2>Not there yet</h2>(.*?)(?=<h2|</body>)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression note(QStringLiteral("<p class=\"note\">(.*?)</p>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    QString rest = html;
    for (auto match = section.globalMatch(html); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        for (auto notes = note.globalMatch(found.captured(1)); notes.hasNext();) {
            const QString written = notes.next().captured(1);
            statements.push_back({page + " (Not there yet)", written, Plain(written)});
        }
        rest.replace(found.captured(0), QString());
    }
    static const QRegularExpression block_end(QStringLiteral("</(?:p|li|dd|dt|h[1-6])>"));
    for (const QString& block : rest.split(block_end))
        for (const QString& sentence : Sentences(Plain(block)))
            if (SaysNotYet(sentence))
                statements.push_back({page, sentence, sentence});
    return statements;
}

// The sentences of the README's "What it does not do" list that say so.
std::vector<NotYetStatement> ReadmeStatements(const QString& readme)
{
    std::vector<NotYetStatement> statements;
    const qsizetype start = readme.indexOf(QStringLiteral("\n## What it does not do"));
    if (start < 0)
        return statements;
    const qsizetype end = readme.indexOf(QStringLiteral("\n## "), start + 1);
    static const QRegularExpression items(QStringLiteral("\n- "));
    for (const QString& item : readme.mid(start, end < 0 ? -1 : end - start).split(items))
        for (const QString& sentence : Sentences(Plain(item)))
            if (SaysNotYet(sentence))
                statements.push_back({QStringLiteral("README.md"), sentence, sentence});
    return statements;
}

// The menu items a statement names in the help's markup, without their dots.
QStringList MenuItems(const QString& written)
{
    static const QRegularExpression item(QStringLiteral("<span class=\"menu\">(.*?)</span>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    QStringList names;
    for (auto match = item.globalMatch(written); match.hasNext();)
        names << Plain(match.next().captured(1)).remove(QStringLiteral("..."));
    return names;
}

// What the program still has no part for, by the words that name it, and
// how the running program shows it.
struct StandIn
{
    QStringList names;
    std::function<bool(MainFrameWiring&, test::ScriptedPrompter&)> still_stands_in;
};

const std::vector<StandIn>& StandIns()
{
    using Wiring = MainFrameWiring;
    using Prompter = test::ScriptedPrompter;
    static const std::vector<StandIn> stand_ins = {
        {{"backup area", "backup and users areas", "backup jobs", "backup controller"},
         [](Wiring& w, Prompter&) {
             const shell::BackupArea& area = w.BackupAreaPort();
             return typeid(area) == typeid(shell::NullBackupArea);
         }},
        {{"users area", "users areas"},
         [](Wiring& w, Prompter&) {
             // The users controller's area derives from the null one: only
             // the null area itself is the stand-in.
             const shell::UserDirectoryArea& area = w.UsersAreaPort();
             return typeid(area) == typeid(shell::NullUserDirectoryArea);
         }},
    };
    return stand_ins;
}

bool Names(const QString& text, const QString& name)
{
    return QRegularExpression(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(name)),
                              QRegularExpression::CaseInsensitiveOption)
        .match(text)
        .hasMatch();
}

// The stand-ins a statement names (by index), and the reasons it fails this
// test without running anything: naming none, or a menu item that is none.
std::vector<std::size_t> NamedStandIns(const NotYetStatement& statement, QStringList& faults)
{
    std::vector<std::size_t> named;
    for (std::size_t i = 0; i < StandIns().size(); ++i)
        for (const QString& name : StandIns()[i].names)
            if (Names(statement.text, name)) {
                named.push_back(i);
                break;
            }
    if (named.empty())
        faults << statement.where + ": names nothing the program still stands in for: \"" + statement.text +
                      "\"";
    for (const QString& item : MenuItems(statement.written)) {
        const bool known = std::any_of(StandIns().begin(), StandIns().end(), [&](const StandIn& stand_in) {
            return stand_in.names.contains(item, Qt::CaseInsensitive);
        });
        if (!known)
            faults << statement.where + ": the menu item \"" + item + "\" is said not to be there: \"" +
                          statement.text + "\"";
    }
    return named;
}

std::vector<NotYetStatement> AllStatements()
{
    std::vector<NotYetStatement> statements = ReadmeStatements(ReadSource(QStringLiteral("README.md")));
    const QDir help(
        QDir(QString::fromStdString(test::source_dir().string())).filePath(QStringLiteral("docs/help")));
    for (const QString& page : help.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name))
        for (NotYetStatement& statement :
             HelpStatements(page, ReadSource(QStringLiteral("docs/help/") + page)))
            statements.push_back(std::move(statement));
    return statements;
}

TEST(NotThereYet, EveryStatementNamesWhatTheProgramStillStandsInFor)
{
    // The statements may all be gone; the sources they come from may not.
    for (const char* source : {"README.md", "docs/help/index.html"})
        ASSERT_FALSE(ReadSource(QString::fromLatin1(source)).isEmpty())
            << source << " not found below " << test::source_dir();
    const std::vector<NotYetStatement> statements = AllStatements();
    QStringList faults;
    std::map<std::size_t, QStringList> named_by;
    for (const NotYetStatement& statement : statements)
        for (const std::size_t index : NamedStandIns(statement, faults))
            named_by[index] << statement.where;

    test::ScriptedPrompter prompter;
    CClientApp app(prompter);
    ASSERT_TRUE(app.InitInstance());
    for (const auto& [index, where] : named_by)
        if (!StandIns()[index].still_stands_in(*app.Wiring(), prompter))
            faults << where.join(QStringLiteral(", ")) + ": say " + StandIns()[index].names.front() +
                          " is not there yet, but the program has it";
    app.ExitInstance(0);
    EXPECT_EQ(faults.join(QLatin1Char('\n')).toStdString(), "");
}

TEST(NotThereYet, TheReaderFindsTheStatementsAndWhatTheyName)
{
    const QString html = QStringLiteral(
        "<body><h2>Not there yet</h2><p class=\"note\">The backup area and "
        "<span class=\"menu\">Mail Merge...</span> wait.</p><h2>Other</h2><p>Backup works. The "
        "chat log is\nnot available in this version</p><p>Archive is fine.</p></body>");
    const std::vector<NotYetStatement> help = HelpStatements(QStringLiteral("page.html"), html);
    ASSERT_EQ(help.size(), 2u);
    EXPECT_EQ(help[0].text, "The backup area and Mail Merge... wait.");
    EXPECT_EQ(help[1].text, "The chat log is not available in this version");
    QStringList faults;
    EXPECT_EQ(NamedStandIns(help[0], faults).size(), 1u);
    EXPECT_EQ(faults.size(), 1);
    EXPECT_TRUE(faults.value(0).contains("\"Mail Merge\"")) << faults.join('\n').toStdString();
    EXPECT_TRUE(NamedStandIns(help[1], faults).empty());
    EXPECT_EQ(faults.size(), 2);

    const QString readme = QStringLiteral(
        "# X\n\n## What it does not do\n\n- Menus are Qt's. The users areas have\n  placeholders.\n"
        "- Until the Wayland port, nothing.\n- The backup run waits until the job lands. Then more.\n\n## "
        "Next\n"
        "- Options are not available.\n");
    const std::vector<NotYetStatement> listed = ReadmeStatements(readme);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].text, "The users areas have placeholders.");
    EXPECT_EQ(listed[1].text, "The backup run waits until the job lands.");
    EXPECT_EQ(NamedStandIns(listed[0], faults).size(), 1u);
    EXPECT_TRUE(NamedStandIns(listed[1], faults).empty()) << "a backup run is no backup area";
    EXPECT_EQ(faults.size(), 3);
}

} // namespace
} // namespace vc::app

// The main window's menu bar as a person reads it: every menu with its items
// in order, its separators and its submenus, each command in one place.
#include "app/main_frame.h"
#include "app/menu_caption_mnemonic.h"
#include "support/temp_dir.h"
#include "support/ui/scoped_environment.h"
#include "ui/shell/commands/command_table.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace vc::app {
namespace {

constexpr const char* kSeparator = "-";

// One line per item: the path of captions that leads to it, "-" for a
// separator. A submenu is a line of its own, followed by its items.
void Walk(const QMenu& menu, const std::string& path, std::vector<std::string>& lines)
{
    for (const QAction* action : menu.actions()) {
        const std::string caption = action->isSeparator() ? kSeparator : action->text().toStdString();
        lines.push_back(path + caption);
        if (action->menu() != nullptr)
            Walk(*action->menu(), path + caption + " > ", lines);
    }
}

std::vector<std::string> MenuBarLines(const CMainFrame& frame)
{
    std::vector<std::string> lines;
    for (const QAction* top : frame.menuBar()->actions()) {
        lines.push_back(top->text().toStdString());
        if (top->menu() != nullptr)
            Walk(*top->menu(), top->text().toStdString() + " > ", lines);
    }
    return lines;
}

// The menu bar: Documents second and Messages third, the status submenu in
// the first menu, Status Window in the fifth; the documents commands grouped
// into the Document, Working, Locks, Tools and Export menus.
const std::vector<std::string> kExpected{
    "&File",
    "&File > &Connect...",
    "&File > &Disconnect",
    "&File > -",
    "&File > &Lockout...",
    "&File > -",
    "&File > &Status",
    "&File > &Status > &Online",
    "&File > &Status > &Busy",
    "&File > &Status > Be &Right Back",
    "&File > &Status > &Away",
    "&File > &Status > On The &Phone",
    "&File > &Status > Out To &Lunch",
    "&File > -",
    "&File > E&xit",

    "&Documents",
    "&Documents > &New",
    "&Documents > &New > &Folder...",
    "&Documents > &New > -",
    "&Documents > &New >  &Other...",
    "&Documents > &Import...",
    "&Documents > Imp&ort Directory...",
    "&Documents > -",
    "&Documents > &Document",
    "&Documents > &Document > &Move...",
    "&Documents > &Document > &Copy...",
    "&Documents > &Document > &Delete",
    "&Documents > &Document > &Properties...",
    "&Documents > &Document > &Sharing...",
    "&Documents > &Document > &Versions...",
    "&Documents > &Document > &Audit...",
    "&Documents > &Document > &Notes...",
    "&Documents > &Document > &Tasks...",
    "&Documents > &Document > &Flag...",
    "&Documents > &Document > Mark as &Read",
    "&Documents > &Document > Mark A&ll as Read",
    "&Documents > &Working",
    "&Documents > &Working > &Edit",
    "&Documents > &Working > Edit Wi&th...",
    "&Documents > &Working > &View",
    "&Documents > &Working > View Wit&h...",
    "&Documents > &Working > &Work with Latest Version",
    "&Documents > &Working > &Remove Local Copy",
    "&Documents > &Working > &Download",
    "&Documents > &Working > Download &All",
    "&Documents > &Working > Detect &New Work Files...",
    "&Documents > &Working > &Clear Work Files",
    "&Documents > &Working > Clear All Work &Files",
    "&Documents > &Locks",
    "&Documents > &Locks > Check &Out",
    "&Documents > &Locks > Check &In",
    "&Documents > &Locks > Check In &All",
    "&Documents > &Locks > &Undo Check Out",
    "&Documents > &Locks > U&ndo Check Out All",
    "&Documents > &Locks > O&verride Check Out",
    "&Documents > &Locks > &Lock Information",
    "&Documents > &Tools",
    "&Documents > &Tools > &Search...",
    "&Documents > &Tools > &Jump to Folder",
    "&Documents > &Tools > &Explore Work Folder",
    "&Documents > &Tools > &Compare Changes",
    "&Documents > &Tools > Send E&mail Notification...",
    "&Documents > &Tools > &Restore Deleted Document",
    "&Documents > &Tools > Empty &Deleted Filter",
    "&Documents > E&xport",
    "&Documents > E&xport > E&xport...",
    "&Documents > E&xport > &Archive...",
    "&Documents > E&xport > E&mail...",
    "&Documents > E&xport > Export to &Office...",
    "&Documents > E&xport > Export All to O&ffice...",
    "&Documents > -",
    "&Documents > Select &All",

    "&Messages",
    "&Messages > &View",
    "&Messages > &New",
    "&Messages > &Reply",
    "&Messages > Repl&y All",
    "&Messages > &Forward",
    "&Messages > &Print...",
    "&Messages > -",
    "&Messages > &Search...",
    "&Messages > -",
    "&Messages > &Delete",
    "&Messages > Empty Deleted F&ilter",
    "&Messages > Res&tore Deleted Message",
    "&Messages > -",
    "&Messages > D&ownload",
    "&Messages > Do&wnload All",
    "&Messages > -",
    "&Messages > &Mark As Read",
    "&Messages > Mar&k All As Read",
    "&Messages > -",
    "&Messages > &Audit...",
    "&Messages > Fla&g...",
    "&Messages > S&end Email Notification...",
    "&Messages > Ar&chive...",
    "&Messages > -",
    "&Messages > Select A&ll",

    "&Chat",
    "&Chat > &New...",

    "&View",
    "&View > &Back",
    "&View > &Forward",
    "&View > -",
    "&View > Status &Window",

    // Delete and Select All of whichever area fills the right pane, with
    // their keys.
    "&Edit",
    "&Edit > &Delete",
    "&Edit > Select &All",

    "&Backup",
    "&Backup > &Create New Backup Job",
    "&Backup > &Edit...",
    "&Backup > &View Report...",
    "&Backup > -",
    "&Backup > &Delete",
    "&Backup > -",
    "&Backup > Select &All",

    "&Users",
    "&Users > New &Chat",
    "&Users > -",
    "&Users > &Sign Key...",
    "&Users > &Fingerprint...",

    "&Account",
    "&Account > &Edit My Details...",
    "&Account > Change Pass&word...",
    "&Account > Manage &Keys...",
    "&Account > Key &Signing...",
    "&Account > -",
    "&Account > &Options...",
    "&Account > &View Security Policy...",
    "&Account > Edit Security &Policy...",
    "&Account > -",
    "&Account > &User Manager...",
    "&Account > Share &Groups...",
    "&Account > -",
    "&Account > E&nroll in Password Reset...",
    "&Account > &Coordinate Reset Password...",
    "&Account > Enroll in &Account Recovery...",
    "&Account > Coordinate Account &Recovery...",
    "&Account > Par&ticipate in Account Recovery...",

    "&Help",
    "&Help > &Help Topics...",
    "&Help > &User's Guide",
    "&Help > &Error Log...",
    "&Help > -",
    "&Help > &About Vellumcrest...",
};

TEST(MainMenuLayout, TheMenuBarShowsEachMenuInOrderWithItsGroups)
{
    CMainFrame frame([](int) {});
    frame.MyLoadFrame({});
    const std::vector<std::string> lines = MenuBarLines(frame);
    EXPECT_EQ(lines, kExpected);
    // The first difference, for a reader of a long failure.
    for (std::size_t index = 0; index < std::min(lines.size(), kExpected.size()); ++index) {
        if (lines[index] != kExpected[index]) {
            ADD_FAILURE() << "line " << index << ": \"" << lines[index] << "\", expected \""
                          << kExpected[index] << "\"";
            break;
        }
    }
}

TEST(MainMenuLayout, NoMenuShowsACaptionOrACommandTwice)
{
    CMainFrame frame([](int) {});
    frame.MyLoadFrame({});
    std::map<int, int> places;
    const auto check = [&places](const auto& self, const QMenu& menu) -> void {
        QSet<QString> captions;
        for (const QAction* action : menu.actions()) {
            if (action->isSeparator())
                continue;
            const QString caption = QString(action->text()).remove(QLatin1Char('&')).trimmed();
            EXPECT_FALSE(captions.contains(caption))
                << menu.title().toStdString() << " shows \"" << caption.toStdString() << "\" twice";
            captions.insert(caption);
            if (action->menu() != nullptr)
                self(self, *action->menu());
            else
                ++places[action->data().toInt()];
        }
    };
    for (const QAction* top : frame.menuBar()->actions()) {
        if (top->menu() != nullptr)
            check(check, *top->menu());
    }
    for (const auto& [command_id, count] : places)
        EXPECT_EQ(count, 1) << "command " << command_id;
}

// Each item of the menu and of its submenus has a letter no other item of
// its menu uses.
void ExpectMnemonicsOfTheirOwn(const QString& where, const QList<QAction*>& actions)
{
    std::map<QChar, QString> taken;
    for (const QAction* action : actions) {
        if (action->isSeparator())
            continue;
        const QString caption = action->text();
        const QChar mnemonic = CaptionMnemonic(caption);
        EXPECT_FALSE(mnemonic.isNull() || mnemonic.isSpace())
            << where.toStdString() << " > \"" << caption.toStdString() << "\" has no mnemonic";
        if (!mnemonic.isNull()) {
            const auto [place, added] = taken.emplace(mnemonic, caption);
            EXPECT_TRUE(added) << where.toStdString() << ": \"" << caption.toStdString() << "\" and \""
                               << place->second.toStdString() << "\" share a mnemonic";
        }
        if (action->menu() != nullptr)
            ExpectMnemonicsOfTheirOwn(where + QStringLiteral(" > ") + caption, action->menu()->actions());
    }
}

// Every item of every menu, the menu bar's own titles among them, can be
// chosen from the keyboard by a letter no other item of its menu uses.
TEST(MainMenuLayout, EveryItemHasAMnemonicOfItsOwnInItsMenu)
{
    CMainFrame frame([](int) {});
    frame.MyLoadFrame({});
    ExpectMnemonicsOfTheirOwn(QStringLiteral("the menu bar"), frame.menuBar()->actions());
}

// The document types of Documents > New come from the templates folder; each
// is chosen by a letter of its own too, and its name is what a new document
// of the type is called after.
TEST(MainMenuLayout, TheNewDocumentTypesHaveMnemonicsOfTheirOwn)
{
    // The desktop's templates folder is HOME's "Templates" here.
    const test::TempDir home;
    const QString folder = QString::fromStdString(home.path().string());
    const test::ScopedEnvironmentVariable home_variable("HOME", QFile::encodeName(folder));
    const test::ScopedEnvironmentVariable config("XDG_CONFIG_HOME", QFile::encodeName(folder + "/.config"));
    const QString templates = folder + "/Templates";
    ASSERT_TRUE(QDir().mkpath(templates));
    // Two types whose names start with the same letter, one with a letter
    // the menu's own items take.
    for (const char* name : {"Plain.txt", "Page.html", "Paper.pdf", "Outline.odt"}) {
        QFile file(templates + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    CMainFrame frame([](int) {});
    frame.MyLoadFrame(templates);

    const QAction* first_type = frame.CommandAction(shell::kFirstNewDocumentCommand);
    ASSERT_NE(first_type, nullptr);
    ASSERT_FALSE(first_type->associatedObjects().isEmpty());
    const auto* new_menu = qobject_cast<const QMenu*>(first_type->associatedObjects().front());
    ASSERT_NE(new_menu, nullptr);
    ExpectMnemonicsOfTheirOwn(QStringLiteral("&Documents > &New"), new_menu->actions());
    int types = 0;
    for (int id = shell::kFirstNewDocumentCommand; frame.CommandAction(id) != nullptr; ++id, ++types) {
        const QString name = frame.GetMenuText(id);
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(QString(frame.CommandAction(id)->text()).remove(QLatin1Char('&')), name);
        EXPECT_FALSE(frame.NewTypeExtension(name).isEmpty());
    }
    EXPECT_EQ(types, 4);
}

} // namespace
} // namespace vc::app

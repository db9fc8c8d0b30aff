// The program's menus: built from registered descriptions with plain
// top-level items, images from toolbar strips by command id, mnemonics that
// run the first matching item in either case, and a look that holds in every
// style (disabled items never highlighted, the default item bold, the
// accelerators in one right-aligned column).
#include "support/ui/grab.h"
#include "ui/components/commands/command_target.h"
#include "ui/components/menus/ow_menu.h"

#include <QActionGroup>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <unordered_map>
#include <vector>

namespace {

using vc::test::GrabImage;

enum : std::uint32_t {
    // These ids tie the menus to the toolbar images. 0 is kept free because it stands for a
    // separator in both.
    kOpen = 101,
    kSaveAs = 102,
    kExit = 103,
    kCopy = 201,
    kWrap = 202,
    kBold = 203,
    kPrint = 300,
    kNotInMenu = 999,
};
// The main menu and the main toolbar share one number on purpose of lookup: each is found by its
// own loader, so neither registration hides the other.
constexpr int kMainMenu = 9101;
constexpr int kMainToolbar = 9101;
constexpr int kLargeToolbar = 9102;
constexpr int kMissingStrip = 9103;
const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255);

// A strip of one-coloured images, written as a PNG.
QString WriteStrip(const QTemporaryDir& dir, const QString& name, QSize size,
                   const std::vector<QColor>& colours)
{
    // The images stand side by side, so three of 16 by 15 make a strip of 48 by 15, with image i
    // starting at x = 16 * i.
    QImage strip(size.width() * static_cast<int>(colours.size()), size.height(), QImage::Format_ARGB32);
    QPainter painter(&strip);
    for (size_t i = 0; i < colours.size(); ++i)
        painter.fillRect(QRect(QPoint(static_cast<int>(i) * size.width(), 0), size), colours[i]);
    // Painting must be finished before the image is saved.
    painter.end();
    const QString path = dir.filePath(name);
    // A non-fatal check, because the fatal kind cannot be used in a function that returns a value.
    EXPECT_TRUE(strip.save(path, "PNG"));
    return path;
}

class OwMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Print is placed in both submenus and at the top level, so the tests can tell first match
        // from every match. Copy is grayed, and Wrap and Bold are checked in the two different
        // ways.
        RegisterMenu(
            kMainMenu,
            {
                MenuPopup("&File", {MenuCommand("&Open\tCtrl+O", kOpen),
                                    MenuCommand("Save &As...\tCtrl+Shift+S", kSaveAs), MenuSeparator(),
                                    MenuCommand("&Print", kPrint), MenuCommand("E&xit", kExit)}),
                MenuPopup("&Edit",
                          {MenuCommand("&Copy\tCtrl+C", kCopy, MenuFlag::Grayed),
                           MenuCommand("&Print", kPrint), MenuCommand("&Wrap", kWrap, MenuFlag::Checked),
                           MenuCommand("&Bold", kBold, MenuFlag::RadioCheck | MenuFlag::Checked)}),
                MenuCommand("&Print", kPrint),
            });
        // The 0 is a separator button and uses up no image. The three colours therefore go to Open
        // (red), Print (green) and a command that no menu has (blue).
        RegisterToolbar(kMainToolbar, {WriteStrip(dir_, "main.png", {16, 15}, {kRed, kGreen, kBlue}),
                                       {16, 15},
                                       {kOpen, 0, kPrint, kNotInMenu},
                                       {}});
        RegisterToolbar(kLargeToolbar,
                        {WriteStrip(dir_, "large.png", {20, 20}, {kBlue}), {20, 20}, {kExit}, {}});
        // The description is registered, but its picture was never written, so loading it must
        // fail on the file and not on the id.
        RegisterToolbar(kMissingStrip, {dir_.filePath("none.png"), {16, 15}, {kOpen}, {}});
    }

    static OwMenu* Popup(const OwMenu& menu, int position)
    {
        // The position counts separators too. The result is null when the item opens no submenu,
        // since qobject_cast passes a null pointer through.
        return qobject_cast<OwMenu*>(menu.actions().at(position)->menu());
    }

    static QColor ImageColour(const QAction* action)
    {
        // Pixel (8, 7) is the middle of a 16 by 15 image, away from its edges.
        return action->icon().pixmap(QSize(16, 15)).toImage().pixelColor(8, 7);
    }

    QTemporaryDir dir_;
};

TEST_F(OwMenuTest, LoadsADescriptionWithPlainTopLevelItems)
{
    OwMenu menu;
    ASSERT_TRUE(menu.LoadMenu(kMainMenu));
    EXPECT_TRUE(menu.IsMenuBar());
    ASSERT_EQ(menu.actions().size(), 3);
    EXPECT_EQ(menu.actions()[0]->text(), "&File");
    EXPECT_EQ(menu.actions()[1]->text(), "&Edit");
    EXPECT_EQ(menu.actions()[2]->text(), "&Print");
    EXPECT_EQ(OwMenu::CommandIdOf(menu.actions()[2]), kPrint);

    const OwMenu* file = Popup(menu, 0);
    ASSERT_NE(file, nullptr);
    struct Item
    {
        QString text;
        std::uint32_t id;
        bool separator;
    };
    // The accelerator stays in the item's text after the tab, and a separator answers command id
    // 0.
    const Item file_items[] = {{"&Open\tCtrl+O", kOpen, false},
                               {"Save &As...\tCtrl+Shift+S", kSaveAs, false},
                               {"", 0, true},
                               {"&Print", kPrint, false},
                               {"E&xit", kExit, false}};
    ASSERT_EQ(file->actions().size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(file->actions()[i]->text(), file_items[i].text) << i;
        EXPECT_EQ(OwMenu::CommandIdOf(file->actions()[i]), file_items[i].id) << i;
        EXPECT_EQ(file->actions()[i]->isSeparator(), file_items[i].separator) << i;
    }

    const OwMenu* edit = Popup(menu, 1);
    ASSERT_NE(edit, nullptr);
    const QList<QAction*> items = edit->actions();
    EXPECT_FALSE(items[0]->isEnabled());
    EXPECT_TRUE(items[1]->isEnabled());
    EXPECT_FALSE(items[1]->isCheckable());
    EXPECT_TRUE(items[2]->isChecked());
    // A plain check mark belongs to no group, while a radio mark puts the item in an exclusive
    // one. That is what tells Wrap from Bold here, as both are checked.
    EXPECT_EQ(items[2]->actionGroup(), nullptr);
    EXPECT_TRUE(items[3]->isChecked());
    ASSERT_NE(items[3]->actionGroup(), nullptr);
    EXPECT_TRUE(items[3]->actionGroup()->isExclusive());

    // An unknown id must leave the menu as it was: empty and not a menu bar.
    OwMenu unknown;
    EXPECT_FALSE(unknown.LoadMenu(4242));
    EXPECT_TRUE(unknown.actions().isEmpty());
    EXPECT_FALSE(unknown.IsMenuBar());
}

TEST_F(OwMenuTest, ToolbarImageLandsOnEveryItemWithItsCommand)
{
    OwMenu menu;
    ASSERT_TRUE(menu.LoadMenu(kMainMenu));
    ASSERT_TRUE(menu.LoadToolbar(kMainToolbar));
    // Taken before the later toolbar loads and used after them: loading images changes the
    // existing items and does not rebuild the submenus.
    const OwMenu* file = Popup(menu, 0);
    const OwMenu* edit = Popup(menu, 1);
    EXPECT_EQ(ImageColour(file->actions()[0]), kRed);
    // The separator button takes no image: the print button has the second.
    EXPECT_EQ(ImageColour(file->actions()[3]), kGreen);
    EXPECT_EQ(ImageColour(edit->actions()[1]), kGreen);
    EXPECT_TRUE(file->actions()[4]->icon().isNull());
    // The top-level item with the same command stays plain.
    EXPECT_TRUE(menu.actions()[2]->icon().isNull());

    EXPECT_FALSE(menu.LoadToolbar(4242));
    EXPECT_FALSE(menu.LoadToolbar(kMissingStrip));

    // Images grow to the strip's size.
    EXPECT_EQ(menu.IconSize(), QSize(16, 15));
    // The size goes from 16 by 15 to 20 by 20 in the submenu as well as the bar. Exit, which had
    // no button in the first strip, gets its image only now.
    ASSERT_TRUE(menu.LoadToolbar(kLargeToolbar));
    EXPECT_EQ(menu.IconSize(), QSize(20, 20));
    EXPECT_EQ(file->IconSize(), QSize(20, 20));
    EXPECT_FALSE(file->actions()[4]->icon().isNull());
}

TEST_F(OwMenuTest, TheFirstItemOfEachCommandIsWhatFindCommandAnswers)
{
    OwMenu menu;
    ASSERT_TRUE(menu.LoadMenu(kMainMenu));
    // The description has nine command items but only seven different ids, because Print occurs
    // three times. Each answer must be the same item that FindCommand gives, so the two searches
    // have to walk the tree in the same order.
    const std::unordered_map<std::uint32_t, QAction*> first = menu.FirstItemOfEachCommand();
    // Print is in both submenus and at the top: the File menu's comes first.
    EXPECT_EQ(first.size(), 7u);
    EXPECT_EQ(first.at(kPrint), Popup(menu, 0)->actions()[3]);
    for (const std::uint32_t command : {kOpen, kSaveAs, kExit, kCopy, kWrap, kBold, kPrint})
        EXPECT_EQ(first.at(command), menu.FindCommand(command)) << command;
    EXPECT_FALSE(first.contains(kNotInMenu));
    EXPECT_FALSE(first.contains(0)) << "separators carry no command";
}

TEST_F(OwMenuTest, ItemByItemEditing)
{
    OwMenu menu;
    // Created without a parent and never deleted by the test. Once it is appended, DestroyMenu()
    // on the outer menu must leave no submenu behind.
    auto* popup = new OwMenu;
    popup->AppendODMenu("&Open", {}, kOpen, kMainToolbar);
    popup->AppendODMenu("E&xit", {}, kExit, kMainToolbar);
    menu.AppendODPopup("&File", popup);
    menu.AppendODMenu("&Print", {}, kPrint);
    // An empty text with command 0 makes a separator.
    menu.AppendODMenu({}, {}, 0);
    EXPECT_FALSE(menu.IsMenuBar());
    EXPECT_TRUE(menu.actions()[2]->isSeparator());
    // The command's own image, or the strip's first when it has no button.
    EXPECT_EQ(ImageColour(popup->actions()[0]), kRed);
    EXPECT_EQ(ImageColour(popup->actions()[1]), kRed);

    // Before a command found in a submenu; by position; -1 appends.
    ASSERT_NE(menu.InsertODMenu(kExit, "Save &As", {}, kSaveAs), nullptr);
    // From here on the top level changes step by step: File, Print, separator; then Copy goes in
    // front, Wrap at the end, and a separator in front of all. The result is separator, Copy,
    // File, Print, separator, Wrap, which is why File is found at position 2 below.
    ASSERT_NE(menu.InsertODMenu(0, "&Copy", MenuFlag::ByPosition, kCopy), nullptr);
    ASSERT_NE(menu.InsertODMenu(-1, "&Wrap", MenuFlag::ByPosition, kWrap), nullptr);
    ASSERT_NE(menu.InsertODMenu(0, {}, MenuFlag::ByPosition, 0), nullptr);
    // A command that is not in the menu gives no place to insert at, so the answer is null.
    EXPECT_EQ(menu.InsertODMenu(kNotInMenu, "Lost", {}, kBold), nullptr);
    EXPECT_EQ(OwMenu::CommandIdOf(popup->actions()[1]), kSaveAs);
    EXPECT_TRUE(menu.actions()[0]->isSeparator());
    EXPECT_EQ(OwMenu::CommandIdOf(menu.actions()[1]), kCopy);
    EXPECT_EQ(OwMenu::CommandIdOf(menu.actions().back()), kWrap);

    // Every item with the command; an empty image removes it.
    popup->AppendODMenu("&Print", {}, kPrint);
    ASSERT_TRUE(menu.ModifyODMenu(QString("&Print All"), kPrint, QIcon()));
    EXPECT_EQ(popup->actions().back()->text(), "&Print All");
    // A missing text means "leave the text alone", which differs from an empty one. The null icon
    // still takes the image away.
    ASSERT_TRUE(menu.ModifyODMenu(std::nullopt, kOpen, QIcon()));
    EXPECT_TRUE(popup->actions()[0]->icon().isNull());
    EXPECT_EQ(popup->actions()[0]->text(), "&Open");
    EXPECT_FALSE(menu.ModifyODMenu(QString("x"), kNotInMenu, QIcon()));

    QString text;
    EXPECT_TRUE(menu.GetMenuText(kSaveAs, &text));
    EXPECT_EQ(text, "Save &As");
    EXPECT_TRUE(menu.GetMenuText(2, &text, MenuFlag::ByPosition));
    EXPECT_EQ(text, "&File");
    EXPECT_FALSE(menu.GetMenuText(kNotInMenu, &text));
    // A position past the end is answered with false.
    EXPECT_FALSE(menu.GetMenuText(99, &text, MenuFlag::ByPosition));

    menu.DestroyMenu();
    EXPECT_TRUE(menu.actions().isEmpty());
    EXPECT_TRUE(menu.findChildren<OwMenu*>().isEmpty());
}

TEST_F(OwMenuTest, FindKeyboardShortcutAnswersTheFirstItemWithTheMnemonic)
{
    OwMenu menu;
    menu.AppendODMenu("&Open", {}, kOpen);
    menu.AppendODMenu("Save &As", {}, kSaveAs);
    menu.AppendODMenu({}, {}, 0);
    menu.AppendODMenu("&open Again", {}, kCopy);
    menu.AppendODMenu("Fish && Chips", {}, kWrap);
    menu.AppendODMenu("E&xit", {}, kExit);
    // A hit is 0x20000 plus the item's index, and a miss is 0. The index counts the separator at
    // 2, so Exit, the sixth entry, gives 0x20005. 'o' gives item 0 although item 3 also matches.
    // 's' and 'E' miss because only the character after the '&' counts, not the first letter.
    const std::pair<QChar, std::uint32_t> cases[] = {
        {u'o', 0x20000}, {u'O', 0x20000}, {u'a', 0x20001}, {u'A', 0x20001}, {u'x', 0x20005},
        {u's', 0},       {u'z', 0},       {u'&', 0x20004}, {u'E', 0},
    };
    for (const auto& [character, expected] : cases)
        EXPECT_EQ(menu.FindKeyboardShortcut(character), expected) << QString(character).toStdString();
}

class CommandRecorder : public QWidget, public CommandTarget
{
public:
    // Returns true to report the command as handled, and keeps the ids in order so that a command
    // delivered twice would show.
    bool OnCommand(std::uint32_t command_id) override
    {
        received.push_back(command_id);
        return true;
    }
    std::vector<std::uint32_t> received;
};

void TypeLater(QMenu* menu, const QString& keys)
{
    // TrackPopupMenu() does not return until the menu is done, so the keys have to be queued
    // before it is called. The timer fires once the menu's event loop runs. With the menu as its
    // context it is dropped if the menu is gone, and the keys are captured by value because the
    // caller's string may not live that long.
    QTimer::singleShot(0, menu, [menu, keys] {
        for (const QChar c : keys) {
            // Qt's key codes for letters are the upper-case ones, so 'x' and 'X' both send Key_X
            // and differ only in the event's text. Escape is sent without a text.
            const int key = c == u'\x1b' ? int(Qt::Key_Escape) : int(c.toUpper().unicode());
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, c == u'\x1b' ? QString() : QString(c));
            QCoreApplication::sendEvent(menu, &press);
        }
    });
}

TEST_F(OwMenuTest, TypingAMnemonicInEitherCaseRunsTheItem)
{
    struct Case
    {
        QString keys;
        std::uint32_t chosen;
    };
    // The two cases in which nothing runs end with Escape. Without it the menu would stay open and
    // TrackPopupMenu() would not return.
    const Case cases[] = {
        {"x", kExit},
        {"X", kExit},
        {"a", kSaveAs},
        // No item has "&z"; the grayed copy does not run.
        {"z\x1b", 0},
        {"c\x1b", 0},
    };
    for (const Case& c : cases) {
        OwMenu menu;
        menu.AppendODMenu("&Open", {}, kOpen);
        menu.AppendODMenu("Save &As", {}, kSaveAs);
        menu.AppendODMenu("&Copy", MenuFlag::Grayed, kCopy);
        menu.AppendODMenu("E&xit", {}, kExit);
        CommandRecorder owner;
        TypeLater(&menu, c.keys);
        EXPECT_EQ(menu.TrackPopupMenu(QPoint(10, 10), &owner), c.chosen) << c.keys.toStdString();
        // An answer of 0 must come with no call to the owner at all, not with a call for command
        // 0.
        const std::vector<std::uint32_t> expected =
            c.chosen == 0 ? std::vector<std::uint32_t>{} : std::vector<std::uint32_t>{c.chosen};
        EXPECT_EQ(owner.received, expected) << c.keys.toStdString();
    }

    // Tracking without notifying only answers the id.
    OwMenu menu;
    menu.AppendODMenu("&Open", {}, kOpen);
    CommandRecorder owner;
    // The same choice as above, but with the last argument false: the id comes back and the owner
    // hears nothing.
    TypeLater(&menu, "o");
    EXPECT_EQ(menu.TrackPopupMenu(QPoint(10, 10), &owner, false), kOpen);
    EXPECT_TRUE(owner.received.empty());
}

TEST_F(OwMenuTest, MenuBarItemsReachTheOwner)
{
    OwMenu menu;
    ASSERT_TRUE(menu.LoadMenu(kMainMenu));
    QMenuBar bar;
    CommandRecorder owner;
    menu.AttachTo(&bar, &owner);
    ASSERT_EQ(bar.actions().size(), 3);
    // One item is triggered inside a submenu and one directly on the bar, so both routes to the
    // owner are covered.
    Popup(menu, 0)->actions()[0]->trigger();
    bar.actions()[2]->trigger();
    EXPECT_EQ(owner.received, (std::vector<std::uint32_t>{kOpen, kPrint}));
}

// Pixels of one item's row.
QImage RowOf(const QImage& menu_image, const QMenu& menu, const QAction* action)
{
    // actionGeometry() answers in the menu's coordinates, which are used here as pixels of the
    // grabbed image. The cast is needed because it takes a non-const pointer, and nothing is
    // changed through it.
    return menu_image.copy(menu.actionGeometry(const_cast<QAction*>(action)));
}

int CountDark(const QImage& image)
{
    // Dark means a grey value under 110 of 255, the same limit as in the two functions below.
    // Black text counts and a white background does not, but pure red does: qGray gives (255 * 11)
    // / 32, or 87.
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 110 ? 1 : 0;
    }
    return dark;
}

// The leftmost column with a dark pixel, or the width when there is none.
int FirstDarkColumn(const QImage& image)
{
    // The outer loop runs over columns, so the first hit is the leftmost one whatever its height.
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qGray(image.pixel(x, y)) < 110)
                return x;
        }
    }
    return image.width();
}

// The rightmost column with a dark pixel, or -1.
int RightmostDark(const QImage& image)
{
    for (int x = image.width() - 1; x >= 0; --x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qGray(image.pixel(x, y)) < 110)
                return x;
        }
    }
    return -1;
}

// Runs the check under every style the desktop may choose, the menu's own
// style standing on it.
void ForEveryStyle(const std::function<void(const QString& style)>& check)
{
    // The name is kept instead of the pointer, because setStyle() deletes the application's
    // previous style.
    const QString original = QApplication::style()->name();
    for (const QString& name : QStyleFactory::keys()) {
        QApplication::setStyle(QStyleFactory::create(name));
        check(name);
    }
    // Reached even when a fatal assertion fails inside the check, as that leaves only the lambda.
    // Later tests then get the style they started with.
    QApplication::setStyle(QStyleFactory::create(original));
}

TEST_F(OwMenuTest, DisabledItemStaysUnhighlightedUnderTheMouse)
{
    ForEveryStyle([](const QString& style) {
        // Adds the style's name to the failures below, which would otherwise look the same for
        // every style.
        SCOPED_TRACE(style.toStdString());
        OwMenu menu;
        QAction* enabled = menu.AppendODMenu("&Open", {}, kOpen);
        QAction* disabled = menu.AppendODMenu("&Copy", MenuFlag::Grayed, kCopy);
        menu.popup(QPoint(10, 10));
        const QColor highlight = menu.palette().color(QPalette::Active, QPalette::Highlight);

        auto hover = [&](QAction* action) {
            const QPoint centre = menu.actionGeometry(action).center();
            // Alternates between the centre and one pixel to its right, so that each event brings
            // a new position and reads as real movement, not as a cursor at rest.
            for (int step = 0; step < 8; ++step) {
                const QPointF at(centre.x() + step % 2, centre.y());
                QMouseEvent move(QEvent::MouseMove, at, menu.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                                 Qt::NoModifier);
                QCoreApplication::sendEvent(&menu, &move);
            }
            return vc::test::CountPixels(RowOf(GrabImage(&menu), menu, action), highlight);
        };
        // The enabled item goes first to prove that this style does paint the highlight colour.
        // Without that, the count of 0 for the disabled item would mean little.
        EXPECT_GT(hover(enabled), 0);
        EXPECT_EQ(menu.activeAction(), enabled);
        EXPECT_EQ(hover(disabled), 0);
        EXPECT_NE(menu.activeAction(), disabled);
        // Even made the active item by code, it is drawn without the highlight.
        menu.setActiveAction(disabled);
        EXPECT_EQ(vc::test::CountPixels(RowOf(GrabImage(&menu), menu, disabled), highlight), 0);
        menu.close();
    });
}

TEST_F(OwMenuTest, StatesShowInTheGutterAndDisabledImagesAreGreyed)
{
    ForEveryStyle([](const QString& style) {
        SCOPED_TRACE(style.toStdString());
        OwMenu menu;
        QAction* plain = menu.AppendODMenu("&Wrap", {}, kWrap);
        QAction* ticked = menu.AppendODMenu("&Wrap", MenuFlag::Checked, kWrap);
        QAction* bullet = menu.AppendODMenu("&Wrap", MenuFlag::RadioCheck | MenuFlag::Checked, kWrap);
        // This item and the greyed one share command, text and strip, so the missing red in the
        // second can only come from its being disabled.
        QAction* image = menu.AppendODMenu("&Open", {}, kOpen, kMainToolbar);
        QAction* greyed = menu.AppendODMenu("&Open", MenuFlag::Grayed, kOpen, kMainToolbar);
        menu.popup(QPoint(10, 10));
        const QImage shot = GrabImage(&menu);
        // The mark stands left of the text, where the plain item shows
        // nothing: left of the plain item's first ink, wherever the font in
        // use puts it.
        const int text_left = FirstDarkColumn(RowOf(shot, menu, plain));
        // FirstDarkColumn() gives the full width when it finds no ink. The gutter would then be
        // the whole row and the counts below would include the text.
        ASSERT_LT(text_left, RowOf(shot, menu, plain).width()) << "the plain item shows its text";
        auto gutter = [&](const QAction* action) {
            const QImage row = RowOf(shot, menu, action);
            return row.copy(0, 0, text_left, row.height());
        };
        EXPECT_GT(CountDark(gutter(ticked)), 0);
        EXPECT_GT(CountDark(gutter(bullet)), 0);
        // Both marks must be visible and also differ from each other, or a radio item could not be
        // told from a checked one.
        EXPECT_NE(gutter(ticked), gutter(bullet));
        EXPECT_GT(vc::test::CountPixels(RowOf(shot, menu, image), kRed), 0);
        EXPECT_EQ(vc::test::CountPixels(RowOf(shot, menu, greyed), kRed), 0);
        menu.close();
    });
}

TEST_F(OwMenuTest, DefaultItemIsBold)
{
    ForEveryStyle([](const QString& style) {
        SCOPED_TRACE(style.toStdString());
        OwMenu menu;
        // Both items have the same text, so a difference in dark pixels comes from the weight of
        // the font.
        QAction* plain = menu.AppendODMenu("Compose Message", {}, kOpen);
        QAction* bold = menu.AppendODMenu("Compose Message", MenuFlag::Default, kSaveAs);
        EXPECT_EQ(menu.defaultAction(), bold);
        menu.popup(QPoint(10, 10));
        const QImage image = GrabImage(&menu);
        // Asks for over a tenth more ink, so that small drawing differences do not pass as bold:
        // with 200 dark pixels in the plain row, the bold one needs more than 220.
        EXPECT_GT(CountDark(RowOf(image, menu, bold)), CountDark(RowOf(image, menu, plain)) * 11 / 10);

        // There is one default item at a time, and naming another by command moves the mark.
        menu.SetDefaultItem(kOpen);
        EXPECT_EQ(menu.defaultAction(), plain);
        menu.close();
    });
}

TEST_F(OwMenuTest, TabPutsTheAcceleratorsInOneRightAlignedColumn)
{
    ForEveryStyle([](const QString& style) {
        SCOPED_TRACE(style.toStdString());
        OwMenu menu;
        QAction* open = menu.AppendODMenu("&Open\tCtrl+O", {}, kOpen);
        QAction* save = menu.AppendODMenu("Save &As...\tCtrl+Shift+S", {}, kSaveAs);
        QAction* exit = menu.AppendODMenu("E&xit", {}, kExit);
        menu.popup(QPoint(10, 10));
        const QImage image = GrabImage(&menu);
        // The right edges are compared because the two accelerators differ in length: aligned on
        // the left, Ctrl+O would end well before Ctrl+Shift+S.
        const int open_right = RightmostDark(RowOf(image, menu, open));
        const int save_right = RightmostDark(RowOf(image, menu, save));
        // Exit has no accelerator, so its last dark column is where its text ends.
        const int exit_right = RightmostDark(RowOf(image, menu, exit));
        EXPECT_LE(std::abs(open_right - save_right), 1);
        // The column stands right of every item text.
        EXPECT_GT(open_right, exit_right + 20);
        // In a menu 300 pixels wide the accelerators must end beyond x 200, so a column that
        // merely follows the text closely is not enough.
        EXPECT_GT(open_right, menu.width() * 2 / 3);
        menu.close();
    });
}

} // namespace

#pragma once
// The menu of the program: main-window menus, context menus and the rich
// edit's spelling menu are all OwMenus, built from a registered description
// (LoadMenu) or item by item, with images from registered toolbar strips by
// command id (LoadToolbar).
//
// Every item is one QAction carrying its command id (0 for separators and
// popups). A chosen item reaches its owner as that command (CommandTarget);
// TrackPopupMenu also answers the id, 0 when nothing was chosen. The menu's
// style (OwMenuStyle) keeps the look the same under every desktop style.
//
// Typing a character in an open menu runs the first item, by position, whose
// text holds "&" and that character (in either case); a character that no
// item has as its mnemonic does nothing.
//
// A menu loaded from a description is a menu bar: its top-level items stay
// plain (no images), ready to go into a QMenuBar (AttachTo).
#include "ui/components/menus/menu_flags.h"
#include "ui/components/menus/menu_resources.h"

#include <QMenu>
#include <QPointer>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

class OwMenuStyle;
class QMenuBar;

class OwMenu : public QMenu
{
    Q_OBJECT

public:
    explicit OwMenu(QWidget* parent = nullptr);
    explicit OwMenu(const QString& title, QWidget* parent = nullptr);

    // Replaces the menu with the registered description; false (and an empty
    // menu) when there is none.
    bool LoadMenu(int id);
    // Gives each button image of the registered strip to every item with the
    // button's command id, here and in the submenus. The menu's images grow to
    // the strip's image size. False when there is no such strip or its image
    // cannot be read.
    bool LoadToolbar(int id);

    // Command id 0 makes a separator. With an image id of 0 or more the item
    // takes its command's image from the toolbar strip of that id (the first
    // image when the command has no button). Answers the new item's action.
    QAction* AppendODMenu(const QString& text, MenuFlags flags = {}, std::uint32_t command_id = 0,
                          int image_id = -1);
    // Adds a submenu; the menu takes ownership of it.
    QAction* AppendODPopup(const QString& text, OwMenu* popup, MenuFlags flags = {});
    // Before the item at a position (MenuFlag::ByPosition; -1 or past the end
    // appends), or before the item with that command id in this menu or any
    // submenu. Null when the command id is not found.
    QAction* InsertODMenu(int position, const QString& text, MenuFlags flags, std::uint32_t command_id,
                          int image_id = -1);
    // Every item with the command id, here and in the submenus: the text when
    // one is given, and the image (an empty icon removes it). False when no
    // item has the id.
    bool ModifyODMenu(const std::optional<QString>& text, std::uint32_t command_id, const QIcon& image);
    // The item text ("&" and TAB included) at a position (ByPosition), or of
    // the first item with the command id here or in any submenu.
    bool GetMenuText(std::uint32_t id_or_position, QString* text, MenuFlags flags = {}) const;
    // 0x20000 + position of the first item whose text contains "&" and the
    // character, compared in lower case; 0 when none does.
    std::uint32_t FindKeyboardShortcut(QChar character) const;
    // Empties the menu: items, submenus, images; back to a plain popup.
    void DestroyMenu();

    // Shows the menu at a screen position until the user chooses or cancels.
    // The chosen command goes to the owner when one is given and notify is
    // set; the answer is its id, 0 for none.
    std::uint32_t TrackPopupMenu(const QPoint& position, QWidget* owner, bool notify_owner = true);
    // Puts the top-level items into a menu bar; what is chosen from it goes
    // to the owner.
    void AttachTo(QMenuBar* bar, QWidget* owner);

    bool IsMenuBar() const { return menu_bar_; }
    // The first item with the command id here or in a submenu, or null.
    QAction* FindCommand(std::uint32_t command_id) const;
    // FindCommand's answer for every command id here, from one walk.
    std::unordered_map<std::uint32_t, QAction*> FirstItemOfEachCommand() const;
    void SetDefaultItem(std::uint32_t command_id);
    QSize IconSize() const;

    static std::uint32_t CommandIdOf(const QAction* action);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QAction* NewItem(const QString& text, MenuFlags flags, std::uint32_t command_id, int image_id);
    void Populate(const MenuDescription& items);
    OwMenu* MenuHolding(const QAction* action);
    std::vector<QAction*> ItemsWithCommand(std::uint32_t command_id) const;
    // Calls visit for each item that carries a command, submenus in place.
    template <class Visit> void VisitCommandItems(const Visit& visit) const;
    bool TakesImage(const QAction* action) const;

    void Deliver(std::uint32_t command_id);

    OwMenuStyle* style_;
    QPointer<QWidget> owner_;
    bool menu_bar_ = false;
};

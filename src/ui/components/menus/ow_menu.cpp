/*
 * Builds menus from QActions that carry a command id, gives them images, finds them again by id or
 * position, and routes what the user chooses. Each submenu is a child object of the menu above it:
 * searches go down that tree, while a choice climbs it to the first menu with an owner. The icon
 * size lives in each menu's own style. Items have to exist before LoadToolbar runs, since it gives
 * images only to those it finds, and LoadMenu empties the menu first.
 */
#include "ui/components/menus/ow_menu.h"

#include "ui/components/commands/command_target.h"
#include "ui/components/menus/menu_style.h"
#include "ui/components/menus/toolbar_strip.h"

#include <QActionGroup>
#include <QKeyEvent>
#include <QMenuBar>

namespace {

// Added to a position so that item 0 differs from the 0 that means no match: position 2 is
// answered as 0x20002.
constexpr std::uint32_t kMenuCharExecute = 0x20000;

// Only A to Z are folded; accented and other letters are compared as they stand.
QChar FoldAscii(QChar c)
{
    return (c >= u'A' && c <= u'Z') ? QChar(c.unicode() + (u'a' - u'A')) : c;
}

QString FoldAscii(const QString& text)
{
    QString folded = text;
    for (QChar& c : folded)
        c = FoldAscii(c);
    return folded;
}

void ApplyState(QAction* action, MenuFlags flags)
{
    action->setEnabled(!flags.testFlag(MenuFlag::Grayed));
    // A radio item is made checkable even when unchecked; an item with neither flag stays an
    // ordinary one.
    if (flags.testFlag(MenuFlag::Checked) || flags.testFlag(MenuFlag::RadioCheck)) {
        action->setCheckable(true);
        action->setChecked(flags.testFlag(MenuFlag::Checked));
    }
    if (flags.testFlag(MenuFlag::RadioCheck)) {
        // The styles draw a bullet for the items of an exclusive group; one
        // group per item leaves which items belong together to the caller.
        auto* group = new QActionGroup(action);
        // Optional, because a plain exclusive group would not let its only item be unchecked
        // again.
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        group->addAction(action);
    }
}

} // namespace

OwMenu::OwMenu(QWidget* parent) : OwMenu(QString(), parent) {}

OwMenu::OwMenu(const QString& title, QWidget* parent) : QMenu(title, parent), style_(new OwMenuStyle)
{
    // Owned as a child object, so that it outlives the widget's own use of it.
    style_->setParent(this);
    setStyle(style_);
}

std::uint32_t OwMenu::CommandIdOf(const QAction* action)
{
    // Separators and submenu actions are given no data, so they answer 0 as a null action does.
    return action == nullptr ? 0 : action->data().toUInt();
}

QSize OwMenu::IconSize() const
{
    return style_->IconSize();
}

bool OwMenu::LoadMenu(int id)
{
    DestroyMenu();
    const MenuDescription* description = FindMenuDescription(id);
    if (description == nullptr)
        return false;
    Populate(*description);
    menu_bar_ = true;
    // The top-level items of a menu bar stay plain.
    for (QAction* action : actions())
        action->setIcon(QIcon());
    return true;
}

void OwMenu::Populate(const MenuDescription& items)
{
    for (const MenuItemDescription& item : items) {
        if (item.IsPopup()) {
            auto* popup = new OwMenu(item.text, this);
            // The size is passed on before the popup fills itself, so that deeper levels inherit
            // it in turn.
            popup->style_->SetIconSize(IconSize());
            popup->Populate(item.popup);
            AppendODPopup(item.text, popup, item.flags);
        } else {
            AppendODMenu(item.text, item.flags, item.command_id);
        }
    }
}

bool OwMenu::LoadToolbar(int id)
{
    const std::optional<ToolbarStrip> strip = ToolbarStrip::Load(id);
    if (!strip)
        return false;
    const QSize own = IconSize();
    // Each side grows separately and does not shrink: 16 by 15 with a strip of 24 by 12 gives 24
    // by 15.
    style_->SetIconSize(own.expandedTo(strip->ImageSize()));
    for (OwMenu* popup : findChildren<OwMenu*>())
        popup->style_->SetIconSize(popup->IconSize().expandedTo(strip->ImageSize()));
    for (const std::uint32_t command_id : strip->Buttons()) {
        if (command_id != 0 && FindCommand(command_id) != nullptr)
            ModifyODMenu(std::nullopt, command_id, strip->ImageOf(command_id));
    }
    return true;
}

QAction* OwMenu::NewItem(const QString& text, MenuFlags flags, std::uint32_t command_id, int image_id)
{
    auto* action = new QAction(this);
    // Returns before text, flags and image are looked at; a separator ignores them all.
    if (command_id == 0) {
        action->setSeparator(true);
        return action;
    }
    action->setText(text);
    action->setData(command_id);
    action->setIconVisibleInMenu(true);
    ApplyState(action, flags);
    // The menu that creates the item is where Deliver starts, which is why InsertODMenu calls
    // NewItem on the target menu and not on itself.
    connect(action, &QAction::triggered, this, [this, command_id] { Deliver(command_id); });
    if (image_id >= 0) {
        if (const std::optional<ToolbarStrip> strip = ToolbarStrip::Load(image_id)) {
            QIcon image = strip->ImageOf(command_id);
            action->setIcon(image.isNull() ? strip->ImageAt(0) : image);
        }
    }
    if (flags.testFlag(MenuFlag::Default))
        setDefaultAction(action);
    return action;
}

QAction* OwMenu::AppendODMenu(const QString& text, MenuFlags flags, std::uint32_t command_id, int image_id)
{
    QAction* action = NewItem(text, flags, command_id, image_id);
    addAction(action);
    return action;
}

QAction* OwMenu::AppendODPopup(const QString& text, OwMenu* popup, MenuFlags flags)
{
    // The flags are passed along because setParent with a parent alone would clear the window
    // flags and turn the popup into an embedded child. The new parent is also what Deliver climbs
    // and DestroyMenu searches.
    popup->setParent(this, popup->windowFlags());
    popup->setTitle(text);
    QAction* action = popup->menuAction();
    action->setEnabled(!flags.testFlag(MenuFlag::Grayed));
    addAction(action);
    return action;
}

QAction* OwMenu::InsertODMenu(int position, const QString& text, MenuFlags flags, std::uint32_t command_id,
                              int image_id)
{
    OwMenu* target = this;
    QAction* before = nullptr;
    // With three items, position 1 inserts before the second, while 3 or -1 leaves before null,
    // which makes insertAction append. Without ByPosition the number is a command id, and the new
    // item goes into whichever submenu holds that command.
    if (flags.testFlag(MenuFlag::ByPosition)) {
        if (position >= 0 && position < actions().size())
            before = actions().at(position);
    } else {
        before = FindCommand(static_cast<std::uint32_t>(position));
        target = before == nullptr ? nullptr : MenuHolding(before);
        if (target == nullptr)
            return nullptr;
    }
    QAction* action = target->NewItem(text, flags, command_id, image_id);
    target->insertAction(before, action);
    return action;
}

OwMenu* OwMenu::MenuHolding(const QAction* action)
{
    if (actions().contains(action))
        return this;
    for (OwMenu* popup : findChildren<OwMenu*>()) {
        if (popup->actions().contains(action))
            return popup;
    }
    return nullptr;
}

// Goes depth first in item order, which defines the "first" item for FindCommand and
// FirstItemOfEachCommand alike. An action that opens a submenu is not visited itself, and a
// submenu that is not an OwMenu is passed over.
template <class Visit> void OwMenu::VisitCommandItems(const Visit& visit) const
{
    for (QAction* action : actions()) {
        if (action->menu() != nullptr) {
            if (const auto* popup = qobject_cast<const OwMenu*>(action->menu()))
                popup->VisitCommandItems(visit);
        } else if (!action->isSeparator()) {
            visit(action);
        }
    }
}

std::vector<QAction*> OwMenu::ItemsWithCommand(std::uint32_t command_id) const
{
    std::vector<QAction*> found;
    VisitCommandItems([&](QAction* action) {
        if (CommandIdOf(action) == command_id)
            found.push_back(action);
    });
    return found;
}

QAction* OwMenu::FindCommand(std::uint32_t command_id) const
{
    const std::vector<QAction*> found = ItemsWithCommand(command_id);
    return found.empty() ? nullptr : found.front();
}

std::unordered_map<std::uint32_t, QAction*> OwMenu::FirstItemOfEachCommand() const
{
    std::unordered_map<std::uint32_t, QAction*> first;
    // try_emplace keeps the entry already there, so a later item with the same id does not replace
    // the first.
    VisitCommandItems([&](QAction* action) { first.try_emplace(CommandIdOf(action), action); });
    return first;
}

bool OwMenu::TakesImage(const QAction* action) const
{
    // Only the top-level items of a menu bar are refused; items in its submenus are not among
    // actions() here and take images.
    return !(menu_bar_ && actions().contains(action));
}

bool OwMenu::ModifyODMenu(const std::optional<QString>& text, std::uint32_t command_id, const QIcon& image)
{
    const std::vector<QAction*> found = ItemsWithCommand(command_id);
    for (QAction* action : found) {
        if (text)
            action->setText(*text);
        if (TakesImage(action))
            action->setIcon(image);
    }
    return !found.empty();
}

bool OwMenu::GetMenuText(std::uint32_t id_or_position, QString* text, MenuFlags flags) const
{
    const QAction* action = nullptr;
    if (flags.testFlag(MenuFlag::ByPosition)) {
        // The comparison is unsigned, so a -1 passed as a position becomes a huge number and
        // fails. On failure the caller's text is left untouched.
        if (id_or_position < static_cast<std::uint32_t>(actions().size()))
            action = actions().at(static_cast<qsizetype>(id_or_position));
    } else {
        action = FindCommand(id_or_position);
    }
    if (action == nullptr)
        return false;
    *text = action->text();
    return true;
}

std::uint32_t OwMenu::FindKeyboardShortcut(QChar character) const
{
    // Typing F looks for "&f", which "&File" contains once folded. Positions count separators and
    // disabled items too, so they index actions() directly.
    const QString wanted = FoldAscii(QStringLiteral("&") + character);
    const QList<QAction*> items = actions();
    for (qsizetype position = 0; position < items.size(); ++position) {
        if (FoldAscii(items[position]->text()).contains(wanted))
            return kMenuCharExecute + static_cast<std::uint32_t>(position);
    }
    return 0;
}

void OwMenu::DestroyMenu()
{
    clear();
    // clear() takes a submenu's action out of the menu but leaves the submenu object alive as a
    // child. Direct children only, because deleting one also deletes the popups nested in it, and
    // a full list would still hold those.
    for (OwMenu* popup : findChildren<OwMenu*>(Qt::FindDirectChildrenOnly))
        delete popup;
    setDefaultAction(nullptr);
    style_->SetIconSize(OwMenuStyle::DefaultIconSize());
    menu_bar_ = false;
}

void OwMenu::Deliver(std::uint32_t command_id)
{
    // The nearest menu with an owner, from the item's own menu outwards.
    for (OwMenu* menu = this; menu != nullptr; menu = qobject_cast<OwMenu*>(menu->parent())) {
        if (menu->owner_ != nullptr) {
            RouteCommand(menu->owner_, command_id);
            return;
        }
    }
}

std::uint32_t OwMenu::TrackPopupMenu(const QPoint& position, QWidget* owner, bool notify_owner)
{
    const QPointer<QWidget> attached = owner_;
    // Set before exec, since the chosen item is triggered while exec is still running. The
    // previous owner is put back afterwards, so a menu attached to a bar keeps its own; held in a
    // QPointer, it comes back as null if destroyed meanwhile.
    owner_ = notify_owner ? owner : nullptr;
    const QPointer<QAction> chosen = exec(position);
    owner_ = attached;
    return CommandIdOf(chosen);
}

void OwMenu::AttachTo(QMenuBar* bar, QWidget* owner)
{
    owner_ = owner;
    // The bar shows the same actions, not copies. This menu still owns them and their submenus,
    // and Deliver finds the owner here, so it must live as long as the bar uses them.
    for (QAction* action : actions())
        bar->addAction(action);
}

void OwMenu::SetDefaultItem(std::uint32_t command_id)
{
    // Looks at this menu's own items only; when none matches, the previous default is removed.
    for (QAction* action : actions()) {
        if (CommandIdOf(action) == command_id && action->menu() == nullptr) {
            setDefaultAction(action);
            return;
        }
    }
    setDefaultAction(nullptr);
}

void OwMenu::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    // Shift is allowed, as it merely makes capitals. Arrows, Return and Escape give no printable
    // character and go to QMenu.
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!plain || typed.size() != 1 || !typed[0].isPrint()) {
        QMenu::keyPressEvent(event);
        return;
    }
    // Accepted even when no item matches, so that the key does not travel on to a parent widget.
    event->accept();
    const std::uint32_t found = FindKeyboardShortcut(typed[0]);
    if (found == 0)
        return;
    QAction* action = actions().at(static_cast<qsizetype>(found - kMenuCharExecute));
    if (!action->isEnabled() || action->isSeparator())
        return;
    // Choosing it as Return does: a command runs and closes the menu, a
    // popup opens.
    setActiveAction(action);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QMenu::keyPressEvent(&enter);
}

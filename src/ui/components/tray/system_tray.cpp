/*
 * Shows a tray icon and turns clicks on it into a message for an owner or into actions of its own.
 * OnActivated decides: with a callback owner it posts the matching mouse message, otherwise
 * OnTrayNotification opens the menu or sends the default command. The menu is loaded anew by id_
 * whenever it is needed, and its first submenu is the one used. Without an available tray icon_
 * stays null, and SetIcon and SetTooltipText return false.
 */
#include "ui/components/tray/system_tray.h"

#include "engine/foundation/threading/vellumcrest_message_posting.h"
#include "ui/components/commands/command_target.h"
#include "ui/components/menus/ow_menu.h"
#include "ui/components/text/plain_tool_tip.h"

#include <QAction>
#include <QCursor>
#include <QWidget>

namespace {

// The mouse messages the desktop's clicks stand for.
constexpr std::uint32_t kLeftButtonUp = 0x0202;
constexpr std::uint32_t kLeftDoubleClick = 0x0203;
constexpr std::uint32_t kRightButtonUp = 0x0205;
constexpr std::uint32_t kMiddleButtonUp = 0x0208;

// Stands in when the constructor was given no runner.
class ModalMenuRunner : public TrayMenuRunner
{
public:
    void Run(OwMenu& menu, const QPoint& position, QWidget* main_window) override
    {
        menu.TrackPopupMenu(position, main_window);
    }
};

// Cuts the raw tip before PlainToolTip escapes it, so the cut cannot split an entity such as &lt;
// or drop the closing tag. The escaped tip may therefore be longer than kMaxTipLength.
QString LimitedTip(const QString& tip)
{
    return tip.left(CSystemTray::kMaxTipLength);
}

// The first item's submenu, or null.
OwMenu* FirstSubmenu(const OwMenu& menu)
{
    const QList<QAction*> items = menu.actions();
    if (items.isEmpty())
        return nullptr;
    // Null as well when the first item has no submenu or has one that is not an OwMenu.
    return qobject_cast<OwMenu*>(items.front()->menu());
}

} // namespace

CSystemTray::CSystemTray(QWidget* main_window, const QString& tip, const QIcon& icon, int id,
                         TrayMenuRunner* runner, bool tray_available)
    : main_window_(main_window), id_(id), runner_(runner)
{
    if (!tray_available)
        return;
    icon_ = std::make_unique<QSystemTrayIcon>(icon);
    icon_->setToolTip(PlainToolTip(LimitedTip(tip)));
    // The lambda holds a bare `this`; the connection ends with icon_, which this object owns.
    QObject::connect(icon_.get(), &QSystemTrayIcon::activated,
                     [this](QSystemTrayIcon::ActivationReason reason) { OnActivated(reason); });
    icon_->show();
}

CSystemTray::~CSystemTray()
{
    if (icon_)
        icon_->hide();
}

bool CSystemTray::SetIcon(const QIcon& icon)
{
    if (!icon_)
        return false;
    icon_->setIcon(icon);
    return true;
}

bool CSystemTray::SetTooltipText(const QString& tip)
{
    if (!icon_)
        return false;
    icon_->setToolTip(PlainToolTip(LimitedTip(tip)));
    return true;
}

QString CSystemTray::tip() const
{
    // This is the tip as the icon holds it, shortened and, if it looked like markup, escaped.
    return icon_ ? icon_->toolTip() : QString();
}

// The same number is read as a zero-based index into the first submenu or as a command id,
// depending on by_position.
void CSystemTray::SetDefaultMenuItem(std::uint32_t item, bool by_position)
{
    default_item_ = item;
    default_by_position_ = by_position;
}

void CSystemTray::SetCallbackMessage(MessageTarget* owner, std::uint32_t callback_message)
{
    callback_owner_ = owner;
    callback_message_ = callback_message;
}

std::uint32_t CSystemTray::MouseMessageOf(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        return kLeftButtonUp;
    case QSystemTrayIcon::DoubleClick:
        return kLeftDoubleClick;
    case QSystemTrayIcon::Context:
        return kRightButtonUp;
    case QSystemTrayIcon::MiddleClick:
        return kMiddleButtonUp;
    default:
        return 0;
    }
}

void CSystemTray::OnActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (callback_owner_ == nullptr) {
        OnTrayNotification(reason);
        return;
    }
    const std::uint32_t mouse_message = MouseMessageOf(reason);
    // A reason without a mouse message maps to 0 and posts nothing. Otherwise the owner gets id_
    // first and the mouse message second.
    if (mouse_message != 0)
        ThrottledPostMessage(callback_owner_, callback_message_, static_cast<std::uintptr_t>(id_),
                             static_cast<std::intptr_t>(mouse_message));
}

bool CSystemTray::OnTrayNotification(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Context:
        return ShowMenu();
    case QSystemTrayIcon::DoubleClick:
        return SendDefaultCommand();
    default:
        return true;
    }
}

bool CSystemTray::ShowMenu()
{
    // The menu is a local object, so a runner must be done with it by the time Run returns.
    OwMenu menu;
    if (!menu.LoadMenu(id_))
        return false;
    OwMenu* submenu = FirstSubmenu(menu);
    if (submenu == nullptr)
        return false;
    if (default_by_position_) {
        const QList<QAction*> items = submenu->actions();
        // An index past the end leaves the submenu without a default: with 3 items, 2 is the last
        // that selects one.
        submenu->setDefaultAction(default_item_ < static_cast<std::uint32_t>(items.size())
                                      ? items[static_cast<int>(default_item_)]
                                      : nullptr);
    } else {
        submenu->SetDefaultItem(default_item_);
    }
    // Activation comes before the popup because on Windows a menu opened for a background window
    // may stay open when the user clicks elsewhere.
    if (main_window_)
        main_window_->activateWindow();
    ModalMenuRunner modal;
    TrayMenuRunner& runner = runner_ ? *runner_ : modal;
    runner.Run(*submenu, QCursor::pos(), main_window_);
    return true;
}

bool CSystemTray::SendDefaultCommand()
{
    std::uint32_t command = default_item_;
    // RouteCommand takes a command id, so a position must first be looked up in the menu. Unlike
    // in ShowMenu, an index past the end fails here, since there is no command to send.
    if (default_by_position_) {
        OwMenu menu;
        if (!menu.LoadMenu(id_))
            return false;
        const OwMenu* submenu = FirstSubmenu(menu);
        if (submenu == nullptr)
            return false;
        const QList<QAction*> items = submenu->actions();
        if (default_item_ >= static_cast<std::uint32_t>(items.size()))
            return false;
        command = OwMenu::CommandIdOf(items[static_cast<int>(default_item_)]);
    }
    if (main_window_) {
        main_window_->activateWindow();
        RouteCommand(main_window_, command);
    }
    return true;
}

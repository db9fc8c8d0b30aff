#pragma once
// The main window's icon in the desktop's notification area, with a tip. A
// right click opens the first submenu of the registered menu with the tray's
// id at the pointer, its default item in bold; a double click sends the
// default command to the main window. The default is a command id, or a
// position in that submenu (the initial choice, position 0).
//
// An owner that asks for a callback message gets every click instead: the
// message is posted to it with the tray's id and the mouse message of the
// click (a left double click is 0x0203), and the owner decides what happens.
//
// Without a notification area nothing is shown, and SetIcon and
// SetTooltipText answer false. The icon goes away with the object.
#include <QIcon>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>

#include <cstdint>
#include <memory>

class MessageTarget;
class OwMenu;
class QWidget;

// Shows the tray's menu; tests record instead of opening a modal menu.
class TrayMenuRunner
{
public:
    virtual ~TrayMenuRunner() = default;
    virtual void Run(OwMenu& menu, const QPoint& position, QWidget* main_window) = 0;
};

class CSystemTray
{
public:
    // The tip keeps at most this many characters.
    static constexpr int kMaxTipLength = 63;

    // The main window receives the commands; the id names the menu. The
    // runner, when given, outlives the tray. tray_available is the desktop's
    // answer unless a test decides.
    CSystemTray(QWidget* main_window, const QString& tip, const QIcon& icon, int id,
                TrayMenuRunner* runner = nullptr,
                bool tray_available = QSystemTrayIcon::isSystemTrayAvailable());
    ~CSystemTray();
    CSystemTray(const CSystemTray&) = delete;
    CSystemTray& operator=(const CSystemTray&) = delete;

    bool SetIcon(const QIcon& icon);
    bool SetTooltipText(const QString& tip);
    void SetDefaultMenuItem(std::uint32_t item, bool by_position);

    // Clicks go to the owner as callback_message from now on; a null owner
    // gives them back to OnTrayNotification. The owner outlives the tray.
    void SetCallbackMessage(MessageTarget* owner, std::uint32_t callback_message);
    // A click on the icon as the desktop reports it: posted to the owner
    // when a callback message is set, else handled by OnTrayNotification.
    void OnActivated(QSystemTrayIcon::ActivationReason reason);
    // The mouse message a click stands for (0 for none).
    static std::uint32_t MouseMessageOf(QSystemTrayIcon::ActivationReason reason);

    // What a click on the icon does; answers false when the menu or its first
    // submenu is missing (nothing is shown or sent).
    bool OnTrayNotification(QSystemTrayIcon::ActivationReason reason);

    bool IsShown() const { return icon_ != nullptr; }
    QString tip() const;

private:
    bool ShowMenu();
    bool SendDefaultCommand();

    QPointer<QWidget> main_window_;
    int id_;
    TrayMenuRunner* runner_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    std::uint32_t default_item_ = 0;
    bool default_by_position_ = true;
    MessageTarget* callback_owner_ = nullptr;
    std::uint32_t callback_message_ = 0;
};

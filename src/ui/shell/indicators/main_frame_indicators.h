#pragma once
// What the main window shows of the work that runs without dialogs: the
// status bar's three progress bars and byte counts (engine codes 46 to 48,
// thinned to one repaint per 100 ms except for the start and the end), the
// secure-delete pane (window messages 4025 to 4030 of the secure-delete
// queue), the notification-area icon while unread documents or messages
// exist (one sound when it appears), and the clicks and dismissals of the
// taskbar balloons (2025 to 2033), and the request pump message 2034.
//
// The window composes one and forwards the messages to the handlers below;
// it calls UpdateUnreadIndicator from ResetToDisconnected and whenever the
// documents or messages change their unread counts. Everything runs on the
// user-interface thread.
#include "ui/shell/frame_parts/status_icons.h"
#include "ui/shell/options/user_options.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class CSystemTray;
class Clock;
class MessageTarget;
class QWidget;

namespace vc::shell {

class CClientStatusBar;
class CentralInterface;
class ChatArea;
class DocumentsArea;
class FrameWindowPort;
class MainFramePort;
class SecureDeleteFlushDialog;
class SecureDeleter;
class SoundPlayer;

struct MainFrameIndicatorsPorts
{
    MainFramePort& frame;
    FrameWindowPort& window;
    CentralInterface& central;
    CClientStatusBar& status_bar;
    DocumentsArea& documents;
    ChatArea& chat;
    SoundPlayer& sounds;
    // The secure-delete queue (its count of queued files).
    SecureDeleter& secure_deleter;
    const Clock& clock;
    // The window's command guard (the balloon question runs a message loop).
    bool& command_guard;
    // The number of unread messages: the messages filter tree's count of filter 206.
    std::function<std::size_t()> unread_messages;
    // The session's secure-delete flush dialog, or null.
    std::function<SecureDeleteFlushDialog*()> flush_dialog;
    // The tray icon's and the balloon question's owner (the main window), or null.
    QWidget* main_window;
    // Where the tray icon's clicks go as message 2025 (the main window's
    // messages), or null: the tray handles them itself.
    MessageTarget* tray_callback;
    // Whether the desktop has a notification area.
    bool tray_available;
};

class CMainFrameIndicators
{
public:
    static constexpr std::uint32_t kProgressMask = 0x7FFF;
    static constexpr std::uint32_t kKilobyteFlag = 0x80000000u;
    static constexpr std::uint32_t kThinningMilliseconds = 100;
    static constexpr std::uint32_t kTrayCallbackMessage = 2025;
    static constexpr std::uint32_t kUnreadDocumentsFilter = 111;
    static constexpr std::uint32_t kUnreadMessagesFilter = 206;
    // The mouse message of a left double click in the tray callback's lParam.
    static constexpr std::uint32_t kLeftDoubleClick = 0x0203;
    static constexpr int kFlushDialogEnded = 2;

    explicit CMainFrameIndicators(const MainFrameIndicatorsPorts& ports);
    CMainFrameIndicators(const CMainFrameIndicators&) = delete;
    CMainFrameIndicators& operator=(const CMainFrameIndicators&) = delete;
    ~CMainFrameIndicators();

    // --- transfer progress (engine codes 46, 47, 48) ---
    void OnBytesSent(std::uint32_t first, std::uint32_t second);
    void OnBytesReceived(std::uint32_t first, std::uint32_t second);
    void OnBackgroundProgress(std::uint32_t first);

    // --- secure-delete pane (4025 to 4030) ---
    void OnSecureDeleteIdle();
    void OnSecureDeleteWorking();
    void OnSecureDeleteError();
    void OnSecureDeleteNoPrivileges();
    void OnSecureDeleteProgress(std::uint32_t per_mille);
    void OnSecureDeleteFlushed();

    // --- unread indicator and tray ---
    void UpdateUnreadIndicator();
    // 2025; second is the mouse message.
    void OnTrayNotification(std::uint32_t second);
    bool HasTrayIcon() const { return tray_ != nullptr; }
    const CSystemTray* TrayIcon() const { return tray_.get(); }
    CSystemTray* TrayIcon() { return tray_.get(); }

    // --- balloons ---
    // 2026, 2028, 2030.
    void OnBalloonClicked(std::uint32_t message);
    // 2032: the chat id is first as the high half and second as the low half.
    void OnChatBalloonNotification(std::uint32_t first, std::uint32_t second);
    // 2027, 2031, 2033.
    void OnBalloonDismissed(std::uint32_t message);
    // 2029: first 0 new document, 1 modified document.
    void OnDocBalloonDismissNotification(std::uint32_t first);

    // --- the request pump (2034) ---
    // Runs one pump step while online or offline; ignored while disconnected
    // or connecting (the next 2034 after the change runs the queue).
    void OnPumpActions();

    // One entry per message: handles 3071 to 3073, 4025 to 4030 and 2025 to
    // 2034; false for any other message.
    bool OnWindowMessage(std::uint32_t message, std::uint32_t first, std::uint32_t second);

private:
    // Tick counts and values of the last accepted reports: sent tick, sent
    // value, received tick, received value, background tick.
    bool AcceptTransfer(std::size_t tick_slot, std::uint32_t value, bool with_value_slot);
    void PlayArrivalSound(std::int32_t documents, std::size_t messages);
    void BringToFront();
    // Asks about the balloons of one kind when their setting is 1 and
    // queues the changed options.
    void DismissBalloon(std::uint32_t COptions::StoredItems::*setting, const QString& text);
    void SetSecureDeletePane(StatusIcon icon, const QString& text, const QString& tip);

    MainFrameIndicatorsPorts ports_;
    std::array<std::uint32_t, 5> m_transferCounters{};
    std::unique_ptr<CSystemTray> tray_;
};

} // namespace vc::shell

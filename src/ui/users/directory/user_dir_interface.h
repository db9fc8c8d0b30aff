#pragma once
// The users controller: lists the office's enabled users in the users pane
// from the engine's local user snapshot, keeps the area's status line,
// applies logins, logouts and presence changes to single rows, decides the
// user commands 87 to 90 and runs Sign Key, Fingerprint and the double
// click. Rows carry no user: everything about a user is fetched again from
// the engine by the name in its row. Everything runs on the user-interface
// thread.
//
// The session is usable when the window is online and the engine's session
// is ready and online, or the window is offline and the engine's session is
// ready and offline. The list fills only while the session is usable and the
// area is active; every refill empties it first, and the session's end
// empties it with its name-to-id map.
//
// A failed engine look-up leaves the list empty or the command without
// effect, and is logged. Fatal (the program's own misuse): a command code
// outside 87 to 90 asked for its enabling, a look-up that reports success
// without a record.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class Prompter;
class QWidget;
class WaitIndicator;
class vellumcrest_user;
enum class PromptIcon;

namespace vc::shell {
class CHostTreeView;
class CentralInterface;
class EnginePort;
class MainFramePort;
} // namespace vc::shell

namespace vc::users {

class CUserDirView;
class UserDirDialogs;

struct UserDirInterfacePorts
{
    vc::shell::EnginePort& engine;
    vc::shell::CentralInterface& central;
    vc::shell::MainFramePort& frame;
    Prompter& prompter;
    WaitIndicator& waits;
    UserDirDialogs& dialogs;
    // The live filter tree view, or null while there is none.
    std::function<vc::shell::CHostTreeView*()> filter_tree;
    // The users pane, or null while there is none.
    std::function<CUserDirView*()> view;
    // The parent of the controller's boxes and dialogs.
    QWidget* dialog_parent = nullptr;
    // The main window's New Chat and New Message, each with the selected users.
    std::function<void()> new_chat;
    std::function<void()> new_message;
};

class CUserDirInterface
{
public:
    static constexpr int kCmdSelectAll = 87;
    static constexpr int kCmdSignKey = 88;
    static constexpr int kCmdFingerprint = 89;
    static constexpr int kCmdNewChat = 90;
    static constexpr std::uint32_t kFirstFilter = 400;
    static constexpr std::uint32_t kLastFilter = 402;

    explicit CUserDirInterface(const UserDirInterfacePorts& ports);
    CUserDirInterface(const CUserDirInterface&) = delete;
    CUserDirInterface& operator=(const CUserDirInterface&) = delete;

    // --- the session and the shown area ---
    // The session started: lists the users when the area is shown.
    void Start(std::uint32_t filter);
    // The session ended: the list and its name-to-id map emptied, the area
    // inactive and not started.
    void Stop();
    // Another area became active (false), or this one is about to (true).
    void SetActive(bool active);
    // The area became active with the filter (0: the one it had): refills
    // when it was inactive or the filter changed, and selects the filter in
    // the tree.
    void Activate(std::uint32_t filter);
    bool IsActive() const { return active_; }
    bool IsStarted() const { return started_; }
    std::uint32_t GetCurrentFilter() const { return filter_; }
    // Ids outside 400 to 402 are ignored. With a usable session and the area
    // active: refills when asked and selects the filter in the tree.
    void SetFilter(std::uint32_t filter, bool refresh);

    // --- the list ---
    void RefreshList();
    void UpdateStatusText();
    // time: the login time when logged in, else the logout time.
    void UpdateUserOnlineState(const QString& user_name, bool logged_in, const QString& status,
                               std::int64_t time);
    void UpdateUserPresence(const QString& user_name, const QString& status, std::int64_t time);
    bool IsSingleSelection() const;
    QStringList GetSelectedUserNames() const;

    // --- commands ---
    bool IsCommandEnabled(int code) const;
    // True when a signature update was queued.
    bool OnSignKey();
    void FingerprintSelected();
    void OnDoubleClick();

private:
    CUserDirView* View() const;
    bool IsSessionUsable() const;
    bool IsOnline() const;
    bool IsOffline() const;
    bool IsBusy() const;
    // The user of the single selected row; false (nothing) unless exactly
    // one row is selected and the engine knows the user.
    bool LookUpSingleSelected(QString& name, std::unique_ptr<vellumcrest_user>& user,
                              const char* function) const;
    bool HasValidKey(const vellumcrest_user& user) const;
    // Some selected user is logged in and someone else.
    bool SelectionHasOtherOnlineUser() const;
    void ShowMessage(const char* text, PromptIcon icon) const;

    UserDirInterfacePorts ports_;
    bool active_ = false;
    // Set by SetActive(true) on an inactive area until Activate runs.
    bool activation_pending_ = false;
    std::uint32_t filter_ = 401;
    bool started_ = false;
};

} // namespace vc::users

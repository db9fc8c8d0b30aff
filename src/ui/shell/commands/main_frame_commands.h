#pragma once
// The main window's commands: whether each is shown enabled (the update
// handler over the window's QActions) and where each goes when it runs
// (RouteCommand and the shared handlers), all read from the one command
// table. The window composes one, hands it the central interface once that
// exists, and forwards its command ids, its dropped files and its update
// requests here.
//
// Every routed command takes the command guard, does nothing while the
// session is locked out, repeats the area's own enabling test and only then
// runs; a one-object command takes the first selected id at that moment.
// Ids outside the table and a Select All with no active area are the
// program's own mistakes (fatal). Dropped paths are outside input: what
// cannot be examined counts as a directory.
//
// Everything runs on the user-interface thread.
#include "ui/shell/commands/command_table.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class NativeAppLauncher;
class Prompter;
class QAction;
class UsersGuide;

namespace vc::shell {

class BackupArea;
class CentralInterface;
class ChatArea;
class CommandWindowPort;
class DocumentSteps;
class DocumentsArea;
class EnginePort;
class MainFramePort;
class MessagesArea;
class UserDirectoryArea;
enum class AreaType : std::int32_t;

struct MainFrameCommandsPorts
{
    MainFramePort& frame;
    CommandWindowPort& window;
    EnginePort& engine;
    DocumentsArea& documents;
    MessagesArea& messages;
    BackupArea& backup;
    UserDirectoryArea& users;
    ChatArea& chat;
    DocumentSteps& document_steps;
    Prompter& prompter;
    NativeAppLauncher& launcher;
    // The help pages and the user's guide (a setting of the build) that Help opens.
    const UsersGuide& users_guide;
};

class CMainFrameCommands
{
public:
    static const QString kMixedDropText;
    // The Error Log's message when nothing shows the file ("%1": its full path).
    static const QString kErrorLogNotShownText;

    explicit CMainFrameCommands(const MainFrameCommandsPorts& ports);
    CMainFrameCommands(const CMainFrameCommands&) = delete;
    CMainFrameCommands& operator=(const CMainFrameCommands&) = delete;

    // Null until the window has made its central interface.
    void SetCentral(CentralInterface* central) { central_ = central; }
    CentralInterface* Central() const { return central_; }

    // --- enabling ---
    // The state the update handler gives the id (fatal for ids outside the table).
    bool IsCommandIdEnabled(int command_id) const;
    // Sets the action's enabled state from its command id.
    void OnUpdateCommand(QAction& action) const;

    // --- routing ---
    // Runs a command of the table; false for ids this class leaves to other
    // handlers (the window's own commands and the framework's).
    bool OnCommand(int command_id);
    void RouteCommand(const CommandRow& row);
    // A new-document file type (50001 to 51001), or -1 for " &Other...".
    void OnNewDocument(int command_id);
    // Delete of the Edit menu: the area filling the right pane.
    void OnDelete();
    // Delete of an area's own menu: that area, whichever is active.
    void OnDeleteIn(AreaType area);
    void OnSelectAll();
    void OnToolbarSearch();
    // New Chat of the user list: only with an online user other than oneself
    // among the selection, online and not shutting down.
    void OnNewChatWithUsers();
    // "&Error Log...": the trace-log file in its application; when nothing
    // shows it, a message says where the file is.
    void OnErrorLog();
    // "&Help Topics...": the help pages' index.
    void OnHelpTopics();
    // "&User's Guide": the guide the build names, else the help pages' index.
    void OnUsersGuide();
    // The paths of one drop, in the order of the drop.
    void OnDropFiles(const QStringList& paths);

    // The window's command flag (taken by every guarded handler).
    bool& CommandGuard() { return command_guard_; }

    // --- what the table's actions reach ---
    DocumentsArea& Documents() { return documents_; }
    MessagesArea& Messages() { return messages_; }
    BackupArea& Backup() { return backup_; }
    UserDirectoryArea& Users() { return users_; }
    ChatArea& Chat() { return chat_; }
    DocumentSteps& Steps() { return document_steps_; }
    CommandWindowPort& Window() { return window_; }
    // The selected user names while the user-directory area is active, else none.
    QStringList SelectedUserNamesOfActiveArea() const;
    // The area filling the right pane, or none (no central interface).
    bool IsAreaActive(AreaType area) const;
    bool HasActiveArea() const;
    // The Search rows: the area with its search filter, when started.
    void ShowSearchFilter(AreaType area, std::uint32_t filter);

private:
    bool IsLockedOut() const;
    bool IsCodeEnabled(int code) const;
    bool OwnerAllows(const CommandRow& row) const;
    std::int64_t SelectedObject(Selection selection) const;
    // The code of Delete, Select All or the toolbar Search in the active area; -1 disabled.
    int ActiveAreaCode(int command_id) const;

    MainFramePort& frame_;
    CommandWindowPort& window_;
    EnginePort& engine_;
    DocumentsArea& documents_;
    MessagesArea& messages_;
    BackupArea& backup_;
    UserDirectoryArea& users_;
    ChatArea& chat_;
    DocumentSteps& document_steps_;
    Prompter& prompter_;
    NativeAppLauncher& launcher_;
    const UsersGuide& users_guide_;
    CentralInterface* central_ = nullptr;
    bool command_guard_ = false;
};

} // namespace vc::shell

#pragma once
// The one table of the main window's commands: each command id with its
// menu text, its central command code, how the window shows it enabled, whose
// enabling test guards it and what it runs. The menus, the toolbar, the
// update handler (CommandIdToCode) and the routing all read it.
//
// The new-document file types (ids 50001 to 51001) are one generated row.
#include <cstdint>
#include <span>
#include <string_view>

namespace vc::shell {

class CMainFrameCommands;

// How the window's update handler decides whether a command is enabled.
enum class UpdateRule {
    ByCode,         // the central enabling test of the row's code
    ByActiveArea,   // Delete, Select All and the toolbar Search: the code of the active area
    AlwaysEnabled,  // Status Window and the framework's commands
    WhenLogPath,    // Error Log: enabled while a trace-log path exists
    WhenUsersGuide, // Help Topics and User's Guide: enabled while the help pages (or a web guide) are there
};

// Whose enabling test the router repeats before it acts.
enum class CommandOwner {
    Frame, // the window's own commands (routed by their own handlers)
    Documents,
    Messages,
    Backup,
    Users,
    Chat,
    Shared, // handlers that pick the area themselves
};

// Which object a one-object command takes when it runs.
enum class Selection {
    None,
    FirstDocument,         // 0 does nothing
    FirstDocumentPositive, // anything not above 0 does nothing
    FirstMessage,
    FirstJob,
};

// The action of a row; selected is the object id taken at that moment (0
// when the row takes none).
using CommandAction = void (*)(CMainFrameCommands& commands, std::int64_t selected);

struct CommandRow
{
    int id;
    const char* text; // menu text, alone or as "prompt\nlabel" (CommandLabelOf); empty for none
    int code;         // central command code; -1 for none
    UpdateRule update;
    CommandOwner owner;
    Selection selection;
    CommandAction action; // null: routed by a handler of its own
};

inline constexpr int kFirstNewDocumentCommand = 50001;
inline constexpr int kLastNewDocumentCommand = 51001;
inline constexpr int kNewOtherCommand = 32797;
inline constexpr int kDeleteCommand = 32789;
inline constexpr int kSelectAllCommand = 32786;
inline constexpr int kToolbarSearchCommand = 32900;
inline constexpr int kDocumentSearchCommand = 32899;
inline constexpr int kMessageSearchCommand = 32898;
inline constexpr int kDocumentSelectAllCommand = 32856;
inline constexpr int kMessageSelectAllCommand = 32857;
inline constexpr int kBackCommand = 32872;
inline constexpr int kForwardCommand = 32779;
inline constexpr int kErrorLogCommand = 32792;
inline constexpr int kUsersGuideCommand = 32902;
inline constexpr int kHelpTopicsCommand = 57670;
inline constexpr int kStatusWindowCommand = 32858;

// The highest central command code.
inline constexpr int kLastCommandCode = 96;

// A row's text is the menu label alone or, as the string tables write it,
// "prompt\nlabel": a menu shows the label, and the prompt describes the
// command on the status bar while the item is highlighted (empty when the
// text has none).
struct CommandLabel
{
    std::string_view label;
    std::string_view prompt;
};
CommandLabel CommandLabelOf(const char* text);

std::span<const CommandRow> CommandTable();
// The row of the id (the new-document range shares one), or null.
const CommandRow* FindCommandRow(int command_id);
// True and the code for an id with a fixed code; false (code -1) otherwise.
bool CommandIdToCode(int command_id, int& code);

} // namespace vc::shell

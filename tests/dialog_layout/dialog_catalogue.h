#pragma once
// Every dialog, property sheet and wizard the program can show, each opened
// the way its caller opens it, on a bench of its own: the entry builds what
// the dialog needs, runs it modally over the main window given and returns
// when it has closed (the dialog inspector closes every window it finds). An entry names the classes
// it shows (the dialog, its pages, and the windows it raises as it opens),
// so that a dialog class of the program that no entry shows is noticed.
//
// Where a window must be answered for the dialog to open (a pass-phrase
// check first), the entry answers it once it has been looked at; where a
// wizard's page must be filled for Next to lead on, the entry fills it; and
// where the window shows work in progress, the entry says when the work
// has reached what the window should show.
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace vc::test {

struct DialogAnswer
{
    std::string class_name;
    std::function<void(QWidget& window)> answer;
};

struct DialogEntry
{
    std::string name;
    std::vector<std::string> classes;
    std::function<void(QWidget& main_window)> open;
    std::vector<DialogAnswer> answers = {};
    std::function<void(QWidget& window)> fill_page = {};
    std::function<bool()> ready = {};
};

// Clicks the window's shown button with the text (without '&' marks).
void PressButton(QWidget& window, const QString& text);

struct DialogNotOpened
{
    std::string class_name;
    std::string why;
};

// By area; the test runs them all.
std::vector<DialogEntry> SecurityDialogEntries();
std::vector<DialogEntry> DocumentPromptEntries();
std::vector<DialogEntry> DocumentDialogEntries();
std::vector<DialogEntry> ShellDialogEntries();
std::vector<DialogEntry> ProgressDialogEntries();
std::vector<DialogEntry> OtherDialogEntries();
std::vector<DialogEntry> BackupDialogEntries();

std::vector<DialogEntry> EveryDialogEntry();

// Dialog classes of the program that the test does not open, each with why.
std::vector<DialogNotOpened> DialogsNotOpened();

} // namespace vc::test

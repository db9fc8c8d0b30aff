/*
 * Lets a test send a command id to CMainFrameCommands and read back what it reached. A test sets
 * fields on the harness, the window and the areas, calls OnCommand, and then looks at the shared
 * CommandLog or at the call names the area fakes keep themselves. Documents, messages, backup,
 * chat and the document steps write to the same log, so calls to different areas keep their
 * relative order. An override that only logs bypasses the fake's own recording; those that also
 * call the fake can be found in both places. The central interface is built with the fixture, but
 * reaches the handler only through Commands().
 */
#pragma once
// The main window's command handling on the shell harness: the central
// interface with recording areas that keep each call with its arguments, a
// window that answers selections and menu texts from fields, and recording
// document steps.
#include "../central/central_fixture.h"
#include "ui/components/hyperlink/help_pages_folder.h"
#include "ui/components/hyperlink/link_recorder.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/shell/actions/document_steps.h"
#include "ui/shell/commands/command_window_port.h"
#include "ui/shell/commands/main_frame_commands.h"

#include <map>
#include <string>

namespace vc::test {

// An int argument would be ambiguous between this overload and the bool one, which is why the mode
// of EditDocumentProperties goes through std::to_string instead.
inline std::string Arg(std::int64_t value)
{
    return std::to_string(value);
}
// Writes words, so that flags stand out from ids in the log. A string literal would also land
// here, since a pointer converts to bool before it converts to QString, and would be logged as
// "true"; wrap literals in a QString first.
inline std::string Arg(bool value)
{
    return value ? "true" : "false";
}
inline std::string Arg(const QString& value)
{
    return value.toStdString();
}
// Bob and carol become "bob|carol"; an empty list becomes nothing, as in
// "messages.NewMessageTo()".
inline std::string Arg(const QStringList& value)
{
    return value.join('|').toStdString();
}

// The id-taking operations and their flags, as one shared log of "Name(args)".
struct CommandLog
{
    std::vector<std::string> calls;
    void Add(const std::string& call) { calls.push_back(call); }
};

struct CommandDocuments : OrderedDocuments
{
    CommandDocuments(SharedOrder& order, CommandLog& log) : OrderedDocuments(order), log(log) {}
    void DeleteCommand(bool shift) override { log.Add("documents.DeleteCommand(" + Arg(shift) + ")"); }
    // Calls the fake first and then logs, so the routing table can find the call by name while
    // other tests check the Shift argument.
    void CheckInCommand(bool shift) override
    {
        FakeDocumentsArea::CheckInCommand(shift);
        log.Add("documents.CheckInCommand(" + Arg(shift) + ")");
    }
    void CheckInAll(bool shift) override
    {
        FakeDocumentsArea::CheckInAll(shift);
        log.Add("documents.CheckInAll(" + Arg(shift) + ")");
    }
    // Overriding one overload hides others of the same name in the base; the using declaration
    // further down makes them visible again.
    void CreateDocWizard(const QString& name, const QString& path) override
    {
        log.Add("documents.CreateDocWizard(" + Arg(name) + "," + Arg(path) + ")");
    }
    void ImportDirectory(const QString& path) override
    {
        log.Add("documents.ImportDirectory(" + Arg(path) + ")");
    }
    void ImportFiles(const QStringList& paths) override
    {
        log.Add("documents.ImportFiles(" + Arg(paths) + ")");
    }
    void ImportFilesCommand() override
    {
        FakeDocumentsArea::ImportFilesCommand();
        // The exchange empties the member before the callback runs, so an import started from
        // within the callback would not run it a second time.
        if (while_importing)
            std::exchange(while_importing, nullptr)();
    }
    using FakeDocumentsArea::CreateDocWizard;
    CommandLog& log;
    // Runs once inside the next Import (the loop of the import dialog).
    std::function<void()> while_importing;
};

struct CommandMessages : OrderedMessages
{
    CommandMessages(SharedOrder& order, CommandLog& log) : OrderedMessages(order), log(log) {}
    void ViewMessage(std::int64_t id) override { log.Add("messages.ViewMessage(" + Arg(id) + ")"); }
    void ReplyMessage(std::int64_t id, bool all) override
    {
        log.Add("messages.ReplyMessage(" + Arg(id) + "," + Arg(all) + ")");
    }
    void NewMessageTo(const QStringList& to) override { log.Add("messages.NewMessageTo(" + Arg(to) + ")"); }
    // Only logged, so tests must look for it in the log and not through Called().
    void DeleteSelectedMessages(bool shift) override
    {
        log.Add("messages.DeleteSelectedMessages(" + Arg(shift) + ")");
    }
    void SelectAll() override { log.Add("messages.SelectAll()"); }
    CommandLog& log;
};

struct CommandBackup : OrderedBackup
{
    CommandBackup(SharedOrder& order, CommandLog& log) : OrderedBackup(order), log(log) {}
    void EditJob(std::int64_t id) override { log.Add("backup.EditJob(" + Arg(id) + ")"); }
    void OnDeleteJobs() override { log.Add("backup.OnDeleteJobs()"); }
    CommandLog& log;
};

// Needs no log: tests fill in the names, and the calls that receive them are logged by the
// messages area and the chat.
struct CommandUsers : FakeUserDirectoryArea
{
    QStringList selected;
    QStringList GetSelectedUserNames() const override { return selected; }
};

struct CommandChat : OrderedChat
{
    CommandChat(SharedOrder& order, CommandLog& log) : OrderedChat(order), log(log) {}
    void StartNewChat(const QStringList& with) override { log.Add("chat.StartNewChat(" + Arg(with) + ")"); }
    CommandLog& log;
};

class RecordingDocumentSteps : public vc::shell::NullDocumentSteps
{
public:
    explicit RecordingDocumentSteps(CommandLog& log) : log_(log) {}
    // The flags are logged in parameter order, so "(7,true,false)" means that a was set and b was
    // not.
    void ViewDocument(std::int64_t id, bool a, bool b) override
    {
        log_.Add("steps.ViewDocument(" + Arg(id) + "," + Arg(a) + "," + Arg(b) + ")");
    }
    void EditDocument(std::int64_t id, bool a, bool b) override
    {
        log_.Add("steps.EditDocument(" + Arg(id) + "," + Arg(a) + "," + Arg(b) + ")");
    }
    // Keeps only the id and the mode, which is what tells commands 32825 (mode 2) and 32826 (mode
    // 1) apart. The reference parameter is not written, so the caller's variable keeps its value.
    void EditDocumentProperties(std::int64_t id, int mode, const QString&, bool, bool&) override
    {
        log_.Add("steps.EditDocumentProperties(" + Arg(id) + "," + std::to_string(mode) + ")");
    }
    void EditDocumentVersions(std::int64_t id, bool, bool&) override
    {
        log_.Add("steps.EditDocumentVersions(" + Arg(id) + ")");
    }
    void CompareChanges(std::int64_t id) override { log_.Add("steps.CompareChanges(" + Arg(id) + ")"); }

private:
    CommandLog& log_;
};

class FakeCommandWindow : public vc::shell::CommandWindowPort
{
public:
    std::map<vc::shell::AreaType, std::int64_t> selected_rows;
    std::vector<vc::shell::AreaType> selected_all;
    bool shift_held = false;
    std::map<int, QString> menu_texts;
    std::map<QString, QString> extensions;
    std::map<QString, QString> templates;
    QString log_path;

    // A list without an entry answers 0, the same as nothing selected, so clearing selected_rows
    // deselects everything.
    std::int64_t GetSelectedRowUserData(vc::shell::AreaType list) const override
    {
        const auto found = selected_rows.find(list);
        return found == selected_rows.end() ? 0 : found->second;
    }
    void SelectAllListItems(vc::shell::AreaType list) override { selected_all.push_back(list); }
    bool IsShiftHeld() const override { return shift_held; }
    QString GetMenuText(int id) const override { return Find(menu_texts, id); }
    QString NewTypeExtension(const QString& text) const override { return Find(extensions, text); }
    QString NewTypeTemplate(const QString& text) const override { return Find(templates, text); }
    QString GetLogFilePath() const override { return log_path; }

private:
    // Uses find because the maps are const here. A missing key gives an empty string, so a type
    // without an extension or template needs no entry.
    template <typename Key> static QString Find(const std::map<Key, QString>& values, const Key& key)
    {
        const auto found = values.find(key);
        return found == values.end() ? QString() : found->second;
    }
};

class CommandsFixture
{
public:
    CommandsFixture()
    {
        // The two folders are created before the central interface is given their paths.
        QDir().mkpath(links_folder() + "documents");
        QDir().mkpath(links_folder() + "desktop");
        central = std::make_unique<vc::shell::CentralInterface>(CentralPorts());
    }

    vc::shell::CentralInterfacePorts CentralPorts()
    {
        // The values are matched by position, so their order must follow the fields of
        // CentralInterfacePorts.
        return {harness.engine,
                harness.frame,
                harness.panes,
                views,
                harness.folders,
                documents,
                messages,
                backup,
                users,
                chat,
                steps,
                harness.prompter,
                harness.waits,
                harness.secure_deleter,
                harness.mail,
                harness.window.target(),
                links_folder() + "documents",
                links_folder() + "desktop",
                [](const QString&) { return false; },
                {},
                {}};
    }
    // Ends with a slash, so callers append a folder name directly. It lies inside the harness's
    // data folder.
    QString links_folder() const { return harness.data_folder.path() + "/links/"; }

    // The command handler with the central interface made (or not yet).
    vc::shell::CMainFrameCommands& Commands(bool with_central = true)
    {
        // Passing false detaches the interface again, also when an earlier call had set it.
        commands.SetCentral(with_central ? central.get() : nullptr);
        return commands;
    }
    void Activate(vc::shell::AreaType area) { central->SetActiveType(area, 0); }
    void EnableAll(int code)
    {
        // Only adds to the sets; tests refuse a command by erasing its code afterwards.
        documents.enabled_commands.insert(code);
        messages.enabled_commands.insert(code);
        backup.enabled_commands.insert(code);
        users.enabled_commands.insert(code);
        chat.enabled_commands.insert(code);
    }

    // The order of these members matters. They are built from top to bottom, so the harness, the
    // order and the log exist before the areas that refer to them, and the handler comes last.
    // Destruction runs the other way, so the handler goes before the central interface it points
    // to.
    ShellHarness harness;
    SharedOrder order;
    CommandLog log;
    CommandDocuments documents{order, log};
    CommandMessages messages{order, log};
    CommandBackup backup{order, log};
    CommandUsers users;
    CommandChat chat{order, log};
    FakeAreaViews views;
    RecordingDocumentSteps steps{log};
    FakeCommandWindow window;
    LinkRecorder links;
    HelpPagesFolder help;
    // Takes the help folder's path and the link recorder's address, so both must be declared above
    // it.
    UsersGuide guide{QStringLiteral("https://example.org/guide.pdf"), help.path(), &links};
    std::unique_ptr<vc::shell::CentralInterface> central;
    vc::shell::CMainFrameCommands commands{{harness.frame, window, harness.engine, documents, messages,
                                            backup, users, chat, steps, harness.prompter, harness.launcher,
                                            guide}};
};

} // namespace vc::test

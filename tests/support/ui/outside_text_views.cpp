/*
 * Opens one window or control at a time over a text it is given, reads back what the widgets hold
 * and how far the heap has grown, and closes the view again. A view's function takes its heap
 * reading first, then builds its data and its window, so the growth includes the data, the window
 * and the text layout. Plain widgets are shown and measured directly. Modal dialogs are measured
 * from a script step that must be registered before the dialog opens, because it runs while the
 * dialog is up. Both ways end in Measured, which walks the widget tree through AddLaidOut, and the
 * table at the end is how callers reach the functions.
 */
#include "support/ui/outside_text_views.h"

#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/objects/snapshots/vellumcrest_object_audit_info.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/snapshots/vellumcrest_object_version_info.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "support/heap_in_use.h"
#include "support/shell/fake_dialogs.h"
#include "support/shell/fake_engine.h"
#include "support/ui/fake_document_properties_services.h"
#include "support/ui/modal_script.h"
#include "support/ui/scripted_prompter.h"
#include "ui/chat/model/vellumcrest_chat.h"
#include "ui/chat/panes/chat_text_field.h"
#include "ui/chat/panes/log_pane.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/dialogs/dialog.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/components/rich_edit/secure_rich_edit.h"
#include "ui/components/session_ports/central_interface.h"
#include "ui/components/text/plain_tool_tip.h"
#include "ui/components/warnings/warning_dlg.h"
#include "ui/components/warnings/warning_kinds.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/document_note.h"
#include "ui/documents/model/document_task.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/ports/document_edit_dialog_params.h"
#include "ui/documents/properties/doc_basic_info_dlg.h"
#include "ui/documents/properties/doc_notes_dlg.h"
#include "ui/documents/properties/doc_properties_context.h"
#include "ui/documents/properties/doc_tasks_dlg.h"
#include "ui/documents/properties/new_note_dlg.h"
#include "ui/documents/properties/new_task_dlg.h"
#include "ui/documents/properties/notes_tree.h"
#include "ui/documents/properties/object_audit_context.h"
#include "ui/documents/properties/object_audit_dlg.h"
#include "ui/documents/properties/tasks_list_ctrl.h"
#include "ui/documents/versions/doc_versions_dlg.h"
#include "ui/documents/versions/document_versions_services.h"
#include "ui/documents/versions/version_properties_dlg.h"
#include "ui/documents/versions/versions_list_ctrl.h"
#include "ui/messages/pane/msg_edit_view.h"
#include "ui/messages/pane/msg_header_view.h"
#include "ui/messages/pane/msg_view.h"
#include "ui/messages/window/msg_child_view.h"
#include "ui/security/office_options.h"
#include "ui/shell/dialogs/edit_user_details_dlg.h"
#include "ui/shell/filter_tree/folder_tree.h"
#include "ui/users/manager/user_manager_details_dlg.h"

#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeWidget>

#include <algorithm>
#include <memory>
#include <utility>

namespace vc::test {

namespace {

// The other user in the data below: chat sender, note author, task assigner, second entry of the
// share list and owner of the user record. It stays short, so the long values come from the text
// under test.
constexpr const char* kColleague = "bob";

// Turns the stored bytes into the UTF-16 text the widgets take, so later sizes are in UTF-16 units
// and not bytes: a two-byte "é" counts as 1.
QString Utf8(const std::string& text)
{
    // The length is passed explicitly, so a zero byte inside the text does not cut it short. Qt
    // puts replacement characters where the bytes are not valid UTF-8.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Counts line breaks plus one, so a text without a break is one line and "a\n" is two. Wrapping at
// the widget's width does not count.
qsizetype LinesOf(const QString& text)
{
    qsizetype lines = 1;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar unit = text.at(at);
        // The first half of a CR LF pair is skipped and its LF counted on the next turn, so
        // "a\r\nb" gives 2 and not 3. A lone CR falls through and counts by itself.
        if (unit == u'\r' && at + 1 < text.size() && text.at(at + 1) == u'\n')
            continue;
        // Labels, titles and item texts can carry the Unicode separators as they are, whereas a
        // text edit's toPlainText has already turned them into newlines.
        if (unit == u'\n' || unit == u'\r' || unit == QChar::LineSeparator ||
            unit == QChar::ParagraphSeparator)
            ++lines;
    }
    return lines;
}

// Finds the longest run of UTF-16 units that Unicode treats as one character on screen. For "e", a
// combining accent and "x" the boundaries are 2 and 3, so the lengths are 2 and 1 and the result
// is 2.
qsizetype LongestCharacter(const QString& text)
{
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype longest = 0;
    qsizetype previous = 0;
    // The finder starts at position 0, so the first boundary it returns is the end of the first
    // character. It returns -1 past the last one, which ends the loop; an empty text ends it at
    // once with 0.
    for (qsizetype at = characters.toNextBoundary(); at >= 0; at = characters.toNextBoundary()) {
        longest = std::max(longest, at - previous);
        previous = at;
    }
    return longest;
}

// Folds one text into the running result. The three sizes are separate maxima, so the widest text
// and the one with the most lines may be different texts.
void Measure(const QString& text, LaidOutText& laid)
{
    // Empty texts are left out of the count, so a widget with no title, text or tip does not raise
    // it, and LinesOf's answer of 1 for an empty text never enters the result.
    if (text.isEmpty())
        return;
    ++laid.texts;
    laid.widest = std::max(laid.widest, text.size());
    laid.most_lines = std::max(laid.most_lines, LinesOf(text));
    laid.longest_character = std::max(laid.longest_character, LongestCharacter(text));
}

// Walks the model and not the painted rows, so items scrolled out of sight or under a collapsed
// parent are measured too. Column headings are not read, since they come from headerData.
void MeasureItems(const QAbstractItemModel& model, const QModelIndex& parent, LaidOutText& laid)
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        for (int column = 0; column < model.columnCount(parent); ++column) {
            const QModelIndex index = model.index(row, column, parent);
            // A role the item does not set yields an empty string, which Measure ignores.
            Measure(model.data(index, Qt::DisplayRole).toString(), laid);
            Measure(model.data(index, Qt::ToolTipRole).toString(), laid);
        }
        // By Qt's convention the children of a row hang from its first column, so the walk
        // descends there once per row. A flat list has no rows below and the recursion stops at
        // once.
        MeasureItems(model, model.index(row, 0, parent), laid);
    }
}

// Collects the window itself, if it is of the wanted type, and its descendants of that type at any
// depth.
template <typename Widget> std::vector<Widget*> WindowAnd(const QWidget& window)
{
    std::vector<Widget*> found;
    // findChildren leaves out the object it is called on. Without this step a view that is a
    // single control, such as the tool tip's label, would have its own text missed. The cast only
    // removes const so that the list can hold plain pointers.
    if (auto* itself = qobject_cast<Widget*>(const_cast<QWidget*>(&window)))
        found.push_back(itself);
    for (Widget* child : window.findChildren<Widget*>())
        found.push_back(child);
    return found;
}

// The heap the program held when it was made, and what a view took since.
class HeapMeter
{
public:
    // Gives the growth since the meter was made. Whatever is still alive at the moment of the call
    // counts, so the data and the window must not be destroyed before it.
    std::size_t Grown() const
    {
        const std::size_t now = HeapInUse();
        // The sizes are unsigned, so a heap that shrank from 1000 to 900 would wrap round to a
        // huge number; it is reported as 0.
        return now > start_ ? now - start_ : 0;
    }

private:
    // Read when the object is constructed. A meter declared after the data or the window would
    // miss what they allocated.
    std::size_t start_ = HeapInUse();
};

// Measures the window and the heap it took.
LaidOutText Measured(const QWidget& window, const HeapMeter& heap)
{
    LaidOutText laid;
    // Must come before the heap is read: this step runs pending events and finishes the text
    // layouts, and their memory belongs in the figure.
    AddLaidOut(window, laid);
    laid.heap = heap.Grown();
    // Set only here, so a result with shown still false means the measuring step never ran.
    laid.shown = true;
    return laid;
}

// Runs a modal window over the script: `in_it` measures it (and may open
// further windows), then it ends with Cancel.
LaidOutText InModal(ModalScript& script, const QString& title, const std::function<int()>& open,
                    const std::function<void(QWidget*, LaidOutText&)>& in_it)
{
    LaidOutText laid;
    // Registered before open() is called, since the step has to be waiting when the modal window
    // appears. The lambda holds references to laid and in_it, which both outlive the call to
    // open().
    script.Expect(title).Run([&](QWidget* modal) {
        in_it(modal, laid);
        // in_it may already have closed the window, and then it is not ended a second time. The
        // cast requires the modal window to be a Dialog.
        if (modal->isVisible())
            static_cast<Dialog*>(modal)->EndDialog(kIdCancel);
    });
    // The dialog's own return code is dropped; the result is what the step wrote into laid, or the
    // default values if the step did not run.
    open();
    return laid;
}

// A document of alice's on which bob wrote: the text in every place an item
// page shows another user's words.
struct DocumentPagesBench
{
    // The context keeps pointers to the bench's own services, info and folders, so a bench must
    // stay where it was built and outlive the page opened on it.
    explicit DocumentPagesBench(const std::string& text)
    {
        auto header = std::make_unique<VellumcrestDocument>();
        header->SetDocumentName("Plan.txt");
        header->SetPathFolders({"Projects"});
        header->SetDescription(text);
        header->SetStatus(text);
        auto metadata = std::make_unique<VellumcrestDocumentMetadata>();
        // The metadata gets a plain pointer to the header. Moving the unique_ptr into info below
        // does not move the document itself, so the pointer stays good.
        metadata->SetHeader(header.get());
        auto note = std::make_unique<CNote>();
        note->Subject = WipedText(text);
        note->Text = WipedText(text);
        note->Author = WipedText(kColleague);
        metadata->AddNote(std::move(note));
        auto task = std::make_unique<CTask>();
        task->Description = WipedText(text);
        task->Details = WipedText(text);
        task->AssignedBy = WipedText(kColleague);
        // The task is addressed to the user the engine is opened for, with the colleague as its
        // assigner.
        task->Recipients.emplace_back("alice");
        metadata->AddTask(std::move(task));
        info.header_object = std::move(header);
        info.metadata_object = std::move(metadata);
        // The flags name the parts of the record that are present, so they have to be kept in step
        // with the fields filled in here.
        info.presence_flags = vellumcrest_object_info::kHeaderObject |
                              vellumcrest_object_info::kMetadataObject | vellumcrest_object_info::kShareList |
                              vellumcrest_object_info::kCurrentUserPermissions |
                              vellumcrest_object_info::kCreation | vellumcrest_object_info::kLastModification;
        info.object_id = 77;
        info.creator_name = text;
        info.create_time = 1700000000;
        info.modify_time = 1700086400;
        for (const char* name : {"alice", kColleague})
            info.share_list.set_share(name, 499);
        // The same folder name as in the header's path, so the document's folder exists in the
        // tree.
        folders.AddPath({QStringLiteral("Projects")});
        services.engine = &engine;
        // The engine is opened as alice before it is started, and alice is also in the share list
        // above.
        engine.open(0, "", 0, "", "", "127.0.0.1", 0, 30, "", false, "alice", "office",
                    ObfuscatedString("pass"));
        engine.start_online();
        context.controller = &services;
        context.object_info = &info;
        context.access_level = kDocAccessManager;
        context.folder_tree = &folders;
    }

    // Members are destroyed in reverse order, so the order here matters: the script and the
    // context go first, the services before the engine they point to, and the registry only after
    // the scope object that refers to it.
    PopupRegistry registry;
    ScopedPopupRegistry installed{registry};
    FakeEngine engine;
    FakeDocumentPropertiesServices services;
    vellumcrest_object_info info;
    CFolderTree folders;
    DocPropertiesContext context;
    ModalScript script;
};

// The versions dialog's controller where the dialog only shows.
class ShowingVersionsServices : public DocumentVersionsServices
{
public:
    QString GetCurrentUserName() const override { return QStringLiteral("alice"); }
    Prompter& GetPrompter() override { return prompter; }
    // Reports the write as aborted by the user and writes nothing. Both output flags are set, so
    // the caller reads no stale value.
    bool WriteVersionFile(std::int64_t, std::uint32_t, const QString&, bool& aborted, bool& needs_download,
                          QWidget*) override
    {
        aborted = true;
        needs_download = false;
        return false;
    }
    // Refuses to open and marks the refusal as a cancellation.
    bool CanOpenVersionFile(const QString&, const QString&, bool& cancelled, QWidget*) override
    {
        cancelled = true;
        return false;
    }
    bool ShowVersionDifferences(const QString&, const QString&, const QString&) override { return false; }
    bool ExportVersion(std::int64_t, std::uint32_t, QWidget*) override { return false; }
    bool ArchiveVersion(std::int64_t, std::uint32_t, QWidget*) override { return false; }
    bool IsDocumentOpenForEditing(std::int64_t) const override { return false; }
    // 1.0 matches the transfer_fraction that VersionsBench puts in its record.
    double DocumentUploadProgress(std::int64_t) const override { return 1.0; }
    QString CreateVersionTempFileName(const QString& file_name) override { return file_name; }
    void WarnAboutClearCopies(QWidget*) override {}
    // Answers success without touching any file, as WriteVersionFile above creates none.
    bool DeleteVersionFilesSecurely(const QStringList&) override { return true; }
    bool IsTrustedVersionType(const QString&) const override { return false; }
    bool LaunchVersionFile(const QString&, bool, QWidget*) override { return false; }

    ScriptedPrompter prompter;
};

struct VersionsBench
{
    // Builds a document with one version, complete and current, whose creator and description are
    // the text. Like the other bench it holds pointers into itself and must not be moved.
    explicit VersionsBench(const std::string& text)
    {
        auto document = std::make_unique<VellumcrestDocument>();
        document->SetDocumentName("Plan.txt");
        info.header_object = std::move(document);
        info.presence_flags = vellumcrest_object_info::kHeaderObject | vellumcrest_object_info::kVersions |
                              vellumcrest_object_info::kVersionSummary |
                              vellumcrest_object_info::kVersionMetadata |
                              vellumcrest_object_info::kCurrentUserPermissions;
        info.object_id = 77;
        info.current_user_permissions = 4095;
        auto version = std::make_unique<vellumcrest_object_version_info>();
        // The current, last complete and last synchronized ids below all name this version, so
        // they must change together with it.
        version->version_id = 1;
        version->creator_name = text;
        version->datastream_size = 10;
        version->complete = true;
        auto metadata = std::make_unique<VellumcrestDocumentVersionMetadata>();
        metadata->Description = WipedText(text);
        // The size 10 appears in the version, its metadata and the total in info, so the record
        // agrees with itself: one version of 10 makes a total of 10.
        metadata->Size = 10;
        version->metadata_object = std::move(metadata);
        // release() ends the unique_ptr's ownership and hands the raw pointer to the list, so the
        // version must be completely filled in before this line.
        info.versions.Add(version.release());
        info.versions_size = 10;
        info.current_version_id = 1;
        info.last_complete_version_id = 1;
        info.last_synchronized_version_id = 1;
        info.transfer_fraction = 1.0;
        params.controller = &services;
        params.info = &info;
    }

    PopupRegistry registry;
    ScopedPopupRegistry installed{registry};
    ShowingVersionsServices services;
    vellumcrest_object_info info;
    DocVersionsDlgParams params;
    ModalScript script;
};

// Puts the text into the full name, phone and description, and keeps the user name and mail
// address ordinary. Both user dialogs are filled from this one record.
void FillColleagueRecord(vellumcrest_user& user, const std::string& text)
{
    user.set_username(kColleague);
    user.set_full_name(text);
    user.set_email("bob@example.org");
    user.set_phone(text);
    user.set_description(text);
}

LaidOutText ChatLog(const std::string& text)
{
    const HeapMeter heap;
    CLogPane pane;
    pane.resize(300, 200);
    pane.show();
    // The sender's name is the short one, so the long part of the chat line is the message.
    pane.ShowMessage(VellumcrestChat(kColleague, text, VellumcrestChat::kMessage), 0);
    return Measured(pane, heap);
}

LaidOutText MessagePreviewBody(const std::string& text)
{
    const HeapMeter heap;
    vc::messages::CMsgEditView body;
    body.resize(300, 200);
    body.show();
    body.SetText(Utf8(text));
    return Measured(body, heap);
}

LaidOutText MessagePreviewHeader(const std::string& text)
{
    const HeapMeter heap;
    vc::messages::CMsgHeaderView header;
    header.Initialize();
    header.resize(800, vc::messages::CMsgView::kHeaderHeight);
    header.show();
    // Converted once and passed for three of the header's fields. This copy is still alive when
    // the heap is read and is part of the figure.
    const QString shown = Utf8(text);
    header.Set(false, 7, shown, shown, shown, true);
    return Measured(header, heap);
}

LaidOutText ViewedMessageBody(const std::string& text)
{
    const HeapMeter heap;
    CMsgChildView view;
    // The window is created for viewing, unlike the two compose variants below, which leave the
    // use at its default.
    view.Create(nullptr, false, CMsgChildView::Use::View);
    view.resize(300, 200);
    view.show();
    view.SetText(Utf8(text));
    return Measured(view, heap);
}

// Given as a reply's or forward's quote of what another user wrote.
LaidOutText MessageComposeBodyQuoting(const std::string& text)
{
    const HeapMeter heap;
    CMsgChildView view;
    view.Create(nullptr, false);
    view.resize(300, 200);
    view.show();
    // The text is set by the program here, whereas MessageComposeBody sends the same text through
    // the clipboard, so the two cover different ways into one window.
    view.SetText(Utf8(text));
    return Measured(view, heap);
}

// Pasted, as a person pastes what another user wrote.
LaidOutText Pasted(QWidget& window, CSecureRichEditCtrl& field, const std::string& text,
                   const HeapMeter& heap)
{
    // The clipboard is shared by the whole program, so its content is replaced here and anything
    // put there earlier is lost.
    QApplication::clipboard()->setText(Utf8(text));
    field.setFocus();
    field.paste();
    // Measured before the clipboard is cleared, so the clipboard's copy of the text counts towards
    // the heap. Clearing it afterwards keeps that copy from lasting into the next view.
    LaidOutText laid = Measured(window, heap);
    QApplication::clipboard()->clear();
    return laid;
}

LaidOutText ChatComposeField(const std::string& text)
{
    const HeapMeter heap;
    ChatTextField field;
    field.resize(300, 60);
    field.show();
    // The field is both the window measured and the target of the paste; in the message window the
    // two differ.
    return Pasted(field, field, text, heap);
}

LaidOutText MessageComposeBody(const std::string& text)
{
    const HeapMeter heap;
    CMsgChildView view;
    view.Create(nullptr, false);
    view.resize(300, 200);
    view.show();
    return Pasted(view, *view.Body(), text, heap);
}

LaidOutText NotesPage(const std::string& text)
{
    const HeapMeter heap;
    DocumentPagesBench bench(text);
    CDocNotesDlg page(bench.context);
    return InModal(
        bench.script, QString::fromLatin1(kNotesTitle), [&] { return page.DoModal(); },
        [&](QWidget* modal, LaidOutText& laid) {
            auto& notes = *static_cast<CDocNotesDlg*>(modal);
            // The first note is selected before measuring, so whatever the page shows for a
            // selected note is part of the result.
            notes.Tree().SelectItem(notes.ItemOfNote(0));
            laid = Measured(notes, heap);
        });
}

// The dialog a documents page opens for one of its items: pick_and_open
// selects the first item on the page and presses its edit button.
template <typename Page>
LaidOutText ItemDialogOfPage(const std::string& text, const char* page_title, const char* item_title,
                             const std::function<void(Page&)>& pick_and_open)
{
    // Taken before the page is built, so the figure for an item's dialog also contains the page
    // that stays open beneath it.
    const HeapMeter heap;
    DocumentPagesBench bench(text);
    Page page(bench.context);
    LaidOutText laid;
    // Two modal windows nest here. Pressing edit inside this step opens the item's dialog, the
    // second step measures and cancels that one, and only then does the click return and this page
    // end.
    bench.script.Expect(QString::fromLatin1(page_title)).Run([&](QWidget* modal) {
        auto& shown = *static_cast<Page*>(modal);
        pick_and_open(shown);
        shown.EndDialog(kIdCancel);
    });
    // Has to be registered before DoModal as well, because the item's dialog opens while the first
    // step is still running. If it never opens, laid keeps shown at false.
    bench.script.Expect(QString::fromLatin1(item_title)).Run([&](QWidget* modal) {
        laid = Measured(*modal, heap);
        static_cast<Dialog*>(modal)->EndDialog(kIdCancel);
    });
    page.DoModal();
    return laid;
}

LaidOutText NoteDialog(const std::string& text)
{
    return ItemDialogOfPage<CDocNotesDlg>(text, kNotesTitle, kNoteTitle, [](CDocNotesDlg& notes) {
        notes.Tree().SelectItem(notes.ItemOfNote(0));
        // The button is pressed through its control id, so the dialog is reached by the page's own
        // handler and not built directly.
        static_cast<QPushButton*>(FindControl(&notes, kIdNotesEdit))->click();
    });
}

LaidOutText TasksPage(const std::string& text)
{
    const HeapMeter heap;
    DocumentPagesBench bench(text);
    CDocTasksDlg page(bench.context);
    return InModal(
        bench.script, QString::fromLatin1(kTasksTitle), [&] { return page.DoModal(); },
        [&](QWidget* modal, LaidOutText& laid) { laid = Measured(*modal, heap); });
}

LaidOutText TaskDialog(const std::string& text)
{
    return ItemDialogOfPage<CDocTasksDlg>(text, kTasksTitle, kTaskTitle, [](CDocTasksDlg& tasks) {
        // topLevelItem gives null when the list is empty, so nothing is selected then; the button
        // is still pressed.
        if (QTreeWidgetItem* first = tasks.List().topLevelItem(0))
            tasks.List().setCurrentItem(first);
        static_cast<QPushButton*>(FindControl(&tasks, kIdTasksEdit))->click();
    });
}

LaidOutText BasicInformationPage(const std::string& text)
{
    const HeapMeter heap;
    // The text reaches this page through the description, the status and the creator's name that
    // the bench sets.
    DocumentPagesBench bench(text);
    CDocBasicInfoDlg page(bench.context);
    return InModal(
        bench.script, QString::fromLatin1(kBasicInfoTitle), [&] { return page.DoModal(); },
        [&](QWidget* modal, LaidOutText& laid) { laid = Measured(*modal, heap); });
}

LaidOutText VersionsDialog(const std::string& text)
{
    const HeapMeter heap;
    VersionsBench bench(text);
    CDocVersionsDlg dialog(bench.params, bench.services);
    return InModal(
        bench.script, QString::fromLatin1(kVersionsTitle), [&] { return dialog.DoModal(); },
        [&](QWidget* modal, LaidOutText& laid) { laid = Measured(*modal, heap); });
}

LaidOutText VersionDetails(const std::string& text)
{
    const HeapMeter heap;
    VersionsBench bench(text);
    CDocVersionsDlg dialog(bench.params, bench.services);
    LaidOutText laid;
    bench.script.Expect(QString::fromLatin1(kVersionsTitle)).Run([&](QWidget* modal) {
        auto& versions = *static_cast<CDocVersionsDlg*>(modal);
        // Clearing first leaves the first version as the only selected row before the properties
        // are asked for.
        versions.List().clearSelection();
        if (QTreeWidgetItem* first = versions.List().topLevelItem(0))
            first->setSelected(true);
        // Calls the handler directly instead of a button. The details dialog runs inside this
        // call, is measured by the second step, and the versions dialog is ended after it returns.
        versions.OnProperties();
        versions.EndDialog(kIdCancel);
    });
    bench.script.Expect(QString::fromLatin1(kVersionDetailsTitle)).Run([&](QWidget* modal) {
        laid = Measured(*modal, heap);
        static_cast<Dialog*>(modal)->EndDialog(kIdCancel);
    });
    dialog.DoModal();
    return laid;
}

LaidOutText AuditDialog(const std::string& text)
{
    const HeapMeter heap;
    PopupRegistry registry;
    ScopedPopupRegistry installed{registry};
    FakeEngine engine;
    // Opened with a data folder name and started offline, unlike the document pages, whose engine
    // is started online.
    engine.open(0, "", 0, "", "", "", 0, 30, "data", false, "alice", "office", ObfuscatedString("pass"));
    engine.start_offline();
    FakeSecurityDialogs dialogs;
    vellumcrest_user_info users;
    vellumcrest_object_info info;
    // The flags mark the share list, versions and signatures as present although only an audit
    // entry is filled in, so the dialog meets those parts as it finds them in a new record.
    info.presence_flags = vellumcrest_object_info::kShareList | vellumcrest_object_info::kShareListSignature |
                          vellumcrest_object_info::kHeaderSignature | vellumcrest_object_info::kAudits |
                          vellumcrest_object_info::kAuditSignatures | vellumcrest_object_info::kVersions |
                          vellumcrest_object_info::kVersionSignatures;
    info.object_type = 1;
    info.object_id = 0x1234;
    auto audit = std::make_unique<vellumcrest_object_audit_info>();
    audit->action = 1;
    // The one entry carries the text in three fields: the action's name, the user's name and the
    // version text.
    audit->action_name = text;
    audit->user_name = text;
    audit->version_text = text;
    audit->time = 2000;
    info.audits.Add(audit.release());
    ModalScript script;
    CObjectAuditDlg dialog({&info, &engine, &dialogs, &users, nullptr});
    return InModal(
        script, QString(), [&] { return dialog.DoModal(); },
        [&](QWidget* modal, LaidOutText& laid) { laid = Measured(*modal, heap); });
}

LaidOutText UserManagerDetails(const std::string& text)
{
    const HeapMeter heap;
    PopupRegistry registry;
    ScopedPopupRegistry installed{registry};
    ModalScript script;
    vellumcrest_user user;
    // Filled before the dialog is constructed, since the dialog is given the record in its
    // constructor.
    FillColleagueRecord(user, text);
    CUserManagerDetailsDlg dialog(user, QStringLiteral("Acme"), nullptr, false, false, nullptr);
    return InModal(
        script, QString(), [&] { return dialog.DoModal(); },
        [&](QWidget* modal, LaidOutText& laid) { laid = Measured(*modal, heap); });
}

LaidOutText EditUserDetails(const std::string& text)
{
    const HeapMeter heap;
    PopupRegistry registry;
    ScopedPopupRegistry installed{registry};
    ModalScript script;
    vellumcrest_user user;
    FillColleagueRecord(user, text);
    // Opens the user's own details on the same kind of record as UserManagerDetails, so the two
    // results differ by the dialog and not by the data.
    CEditUserDetailsDlg dialog(user, nullptr);
    return InModal(
        script, QString(), [&] { return dialog.DoModal(); },
        [&](QWidget* modal, LaidOutText& laid) { laid = Measured(*modal, heap); });
}

LaidOutText OfficeWarning(const std::string& text)
{
    const HeapMeter heap;
    PopupRegistry registry;
    ScopedPopupRegistry installed{registry};
    StandInCentralInterface central;
    COfficeOptions policy;
    // Stored under the same warning kind that the dialog is opened for below; with another kind
    // the dialog would not be asking for this text.
    policy.SetCustomWarningText(kWarningImport, text);
    // The text must be in the policy before this call hands the policy over, and the dialog is
    // built only after the policy and the session state are set.
    central.LoadOfficeOptions(policy);
    central.SetSessionState(true, true, false);
    ModalScript script;
    CWarningDlg dialog(central, kWarningImport);
    return InModal(
        script, QString(), [&] { return dialog.DoModal(); },
        [&](QWidget* modal, LaidOutText& laid) { laid = Measured(*modal, heap); });
}

LaidOutText ToolTip(const std::string& text)
{
    const HeapMeter heap;
    // What a tool tip shows its text in.
    QLabel tip;
    tip.setWordWrap(true);
    // The label holds what PlainToolTip returns, so the sizes measured are those of the converted
    // text and may differ from the input's.
    tip.setText(PlainToolTip(Utf8(text)));
    tip.adjustSize();
    tip.show();
    return Measured(tip, heap);
}

} // namespace

// Adds to laid without resetting it, so several windows can be folded into one result. The heap
// and shown fields are left to the caller.
void AddLaidOut(const QWidget& window, LaidOutText& laid)
{
    // Runs the events that showing the window and setting its text queued, so the widgets are in
    // their final state when read.
    QCoreApplication::processEvents();
    Measure(window.windowTitle(), laid);
    for (QTextEdit* edit : WindowAnd<QTextEdit>(window)) {
        // The returned size is not needed; asking for it makes Qt finish a layout that it
        // otherwise does piece by piece, so the cost of the whole text falls within the
        // measurement.
        edit->document()->documentLayout()->documentSize();
        Measure(edit->toPlainText(), laid);
    }
    for (QPlainTextEdit* edit : WindowAnd<QPlainTextEdit>(window))
        Measure(edit->toPlainText(), laid);
    // text() gives the full content of the field, even where the field displays it masked or
    // scrolled.
    for (QLineEdit* field : WindowAnd<QLineEdit>(window))
        Measure(field->text(), laid);
    for (QLabel* label : WindowAnd<QLabel>(window))
        Measure(label->text(), laid);
    // A tree's header is itself an item view on the same model, so a tree's items are visited more
    // than once. That raises the count of texts but leaves the maxima as they are.
    for (QAbstractItemView* view : WindowAnd<QAbstractItemView>(window)) {
        // A view may have no model set, and then there is nothing to walk.
        if (view->model() != nullptr)
            MeasureItems(*view->model(), QModelIndex(), laid);
    }
    // Covers the tips set on widgets, the window included; the tips of list and tree items were
    // read from their models above.
    for (QWidget* widget : WindowAnd<QWidget>(window))
        Measure(widget->toolTip(), laid);
}

// The functions are local to this source, so a new view is reached by callers only once it has an
// entry here. The name is what tells the entries apart in a caller's output.
const std::vector<OutsideTextView>& OutsideTextViews()
{
    // Built on the first call and kept for the rest of the program, so the reference returned
    // stays valid and later calls get the same table.
    static const std::vector<OutsideTextView> views = {
        {"chat log pane", &ChatLog},
        {"message preview body", &MessagePreviewBody},
        {"message preview header", &MessagePreviewHeader},
        {"message window body, viewed", &ViewedMessageBody},
        {"chat compose field, pasted into", &ChatComposeField},
        {"message compose body, pasted into", &MessageComposeBody},
        {"message compose body, quoting", &MessageComposeBodyQuoting},
        {"notes page", &NotesPage},
        {"note dialog", &NoteDialog},
        {"tasks page", &TasksPage},
        {"task dialog", &TaskDialog},
        {"basic information page", &BasicInformationPage},
        {"versions dialog", &VersionsDialog},
        {"version details", &VersionDetails},
        {"audit dialog", &AuditDialog},
        {"user manager's user details", &UserManagerDetails},
        {"own user details", &EditUserDetails},
        {"office's warning", &OfficeWarning},
        {"tool tip", &ToolTip},
    };
    return views;
}

} // namespace vc::test

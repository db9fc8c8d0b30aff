/*
 * Edits the notes held in the snapshot's metadata object through a tree whose items carry note
 * indices. FillNotesTree builds the tree and the index-to-item map, SetNoteItem ties one item to
 * its note, and NoteIndexOf leads back from item to note. Commands come from buttons, from menu
 * items that click those buttons, or from a double-click; a change goes into the metadata first,
 * then into the tree, and then marks the dialog modified. Selection notifications reach
 * OnListNotify, which has UpdateButtons set the button states and the preview. OnInitDialog must
 * accept the snapshot before Metadata is used.
 */
#include "ui/documents/properties/doc_notes_dlg.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/ports/clock.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/text/outside_text_views.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/properties/command_states.h"
#include "ui/documents/properties/document_properties_services.h"
#include "ui/documents/properties/item_page_snapshot.h"
#include "ui/documents/properties/new_note_dlg.h"
#include "ui/documents/properties/note_pictures.h"
#include "ui/documents/properties/notes_tree.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <vector>

namespace {

// The layout keeps 8 pixels free at the edges: buttons start at 384 and are 88 wide, so they end
// at 472 of 480, and the preview ends at 244 + 148 = 392 of 400.
constexpr int kNotesPageWidth = 480;
constexpr int kNotesPageHeight = 400;
constexpr int kNotesButtonLeft = 384;
constexpr std::uint32_t kNotesTreeStyle =
    WS_CHILD | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_DISABLEDRAGDROP;
constexpr std::uint32_t kChangeOldStateMaskBit = 0x1;

const QString kReplyPrefix = QStringLiteral("Re:");

// A reply keeps a subject that already starts with "Re:", in any case.
QString ReplySubject(const QString& parent_subject)
{
    if (parent_subject.startsWith(kReplyPrefix, Qt::CaseInsensitive))
        return parent_subject;
    // "Budget" becomes "Re: Budget", while "RE: Budget" has already returned unchanged, so a long
    // thread does not pile up prefixes.
    return kReplyPrefix + QLatin1Char(' ') + parent_subject;
}

} // namespace

// The base class needs the prompter before the body's check can run, so the initializer tests the
// controller for null itself; the check then stops a context without controller or snapshot.
CDocNotesDlg::CDocNotesDlg(const DocPropertiesContext& context)
    : CDocResizeDialog(context.parent,
                       context.controller != nullptr ? &context.controller->GetPrompter() : nullptr),
      RegisteredDialog(this, false), context_(context), images_(MakeNoteImages())
{
    VC_CHECK(context_.controller != nullptr && context_.object_info != nullptr, "CDocNotesDlg::CDocNotesDlg");
    setWindowTitle(QString::fromLatin1(kNotesTitle));
    SetPlacementEntry(QString::fromLatin1(kNotesPlacementEntry));
    BuildControls();
}

CDocNotesDlg::~CDocNotesDlg()
{
    // The tree reports its deleted items to the page while it goes: it goes first.
    delete tree_;
}

void CDocNotesDlg::BuildControls()
{
    tree_ = new RuvArivEvor();
    tree_->Create(kNotesTreeStyle, QRect(8, 66, 368, 170), this, kIdNotesTree);
    tree_->setObjectName(QString::number(kIdNotesTree));
    preview_ = new OutsideTextEdit(this);
    SetControlId(preview_, kIdNotesPreview);
    preview_->setObjectName(QString::number(kIdNotesPreview));
    preview_->setReadOnly(true);
    preview_->setGeometry(QRect(8, 244, 368, 148));

    AddButton(kIdOk, QStringLiteral("OK"), QRect(kNotesButtonLeft, 66, 88, 24));
    AddButton(kIdCancel, QStringLiteral("Cancel"), QRect(kNotesButtonLeft, 96, 88, 24));
    AddButton(kIdDocDialogHelp, QStringLiteral("Help"), QRect(kNotesButtonLeft, 126, 88, 24));
    new_ = AddButton(kIdNotesNew, QStringLiteral("&New..."), QRect(kNotesButtonLeft, 170, 88, 24));
    reply_ = AddButton(kIdNotesReply, QStringLiteral("&Reply..."), QRect(kNotesButtonLeft, 200, 88, 24));
    edit_ = AddButton(kIdNotesEdit, QStringLiteral("&Edit..."), QRect(kNotesButtonLeft, 230, 88, 24));
    remove_ = AddButton(kIdNotesRemove, QStringLiteral("Remo&ve"), QRect(kNotesButtonLeft, 260, 88, 24));
    resize(kNotesPageWidth, kNotesPageHeight);

    connect(new_, &QPushButton::clicked, this, [this] { OnAddNote(TVI_ROOT); });
    // With nothing selected this passes null, which OnAddNote treats like TVI_ROOT; UpdateButtons
    // keeps Reply disabled in that state.
    connect(reply_, &QPushButton::clicked, this, [this] { OnAddNote(tree_->GetSelectedItem()); });
    connect(edit_, &QPushButton::clicked, this, [this] { OnEditNote(); });
    connect(remove_, &QPushButton::clicked, this, [this] { OnRemoveNote(); });
    connect(tree_, &RuvArivEvor::RightButtonDown, this,
            [this](const QPoint& rows_point, const QPoint& screen_point) {
                OnRightButton(rows_point, screen_point);
            });
}

// The base start comes first. A snapshot that cannot be prepared ends the dialog here, before any
// call that would need its metadata.
void CDocNotesDlg::OnInitDialog()
{
    CDocResizeDialog::OnInitDialog();
    if (!PrepareItemPageSnapshot(*context_.object_info, "CDocNotesDlg::OnInitDialog")) {
        EndDialog(kIdCancel);
        return;
    }
    SetBigIcon(kNotesIconResource);

    tree_->SetImageList(&images_, TVSIL_NORMAL);
    tree_->EnableSubItemStore(true);
    tree_->ModifyListStyleEx(0, LVXS_FULLROWSELECT, false);
    tree_->ModifyTreeStyleEx(0, TVXS_FLYBYTOOLTIPS | TVXS_COLUMNHEADER, false);
    tree_->SetColumnHeading(0, "Subject");
    tree_->AddColumn("Created by");
    tree_->AddColumn("Modified");
    // Integer division can leave up to 2 pixels unused: a viewport of 365 gives three columns of
    // 121, which is 363.
    const int third = tree_->viewport()->width() / 3;
    for (int column = 0; column < 3; ++column)
        tree_->SetColumnWidth(column, third);

    // A document without notes never reaches SetNoteItem, so this call gives the buttons their
    // first state in that case.
    UpdateButtons();
    FillNotesTree();
    // Selecting the first note brings its text into the preview by way of the selection
    // notification.
    if (const HTREEITEM first = tree_->GetRootItem())
        tree_->SelectItem(first);

    // Anchors are set while the controls still have their design geometry; the stored placement
    // may change the window size and so comes after them.
    AnchorControls();
    RestorePlacement();
}

void CDocNotesDlg::AnchorControls()
{
    // The four numbers are the shares of a size change taken by left, top, right and bottom. If
    // the window grows 100 pixels taller, the tree grows by 50, and the preview moves down 50 and
    // grows by 50. The buttons below only follow the right edge.
    AddControl(tree_, {0, 0, 1, 0.5F});
    AddControl(preview_, {0, 0.5F, 1, 1});
    for (int id :
         {kIdOk, kIdCancel, kIdDocDialogHelp, kIdNotesNew, kIdNotesReply, kIdNotesEdit, kIdNotesRemove})
        AddControl(id, {1, 0, 1, 0});
}

// The cast is repeated on each call, so no pointer to the metadata is kept in the page. A missing
// object or one of another type is fatal.
VellumcrestDocumentMetadata& CDocNotesDlg::Metadata() const
{
    auto* metadata = dynamic_cast<VellumcrestDocumentMetadata*>(context_.object_info->metadata_object.get());
    VC_CHECK(metadata != nullptr, "CDocNotesDlg::Metadata");
    return *metadata;
}

QString CDocNotesDlg::CurrentUser() const
{
    return context_.controller->GetCurrentUserName();
}

bool CDocNotesDlg::Editable() const
{
    return !context_.read_only && context_.access_level != kDocAccessReader;
}

// The tree's item data is the note's index in the metadata. It is checked against the range and
// against an empty slot, so callers may dereference GetNote of the result. The root pseudo-item
// has no index and must not be passed.
int CDocNotesDlg::NoteIndexOf(HTREEITEM item) const
{
    const std::intptr_t data = tree_->GetItemData(item);
    VC_CHECK(data >= 0 && data < Metadata().GetNoteCount() &&
                 Metadata().GetNote(static_cast<int>(data)) != nullptr,
             "CDocNotesDlg::NoteIndexOf");
    return static_cast<int>(data);
}

HTREEITEM CDocNotesDlg::ItemOfNote(int index) const
{
    HTREEITEM item = nullptr;
    // Negative indices are turned away before the lookup because the map also holds the kNoParent
    // key, which stands for the root and not for a placed note.
    if (index < 0 || !items_.Lookup(index, item))
        return nullptr;
    return item;
}

void CDocNotesDlg::ShowPreview(const QString& text)
{
    // Showing a note is no change of the page.
    const bool updating = IsUpdating();
    // Change notifications end in SetModified, which does nothing while the updating flag is set.
    // The earlier value is put back afterwards rather than false, so a caller that was already
    // updating stays so.
    SetUpdating(true);
    preview_->SetOutsideText(text);
    SetUpdating(updating);
}

HTREEITEM CDocNotesDlg::SelectedItem() const
{
    // During a selection notification the tree's own answer is still the old item, so the
    // announced one takes precedence.
    return announced_selection_ != nullptr ? announced_selection_ : tree_->GetSelectedItem();
}

bool CDocNotesDlg::CanOnlyView(HTREEITEM item) const
{
    if (!Editable())
        return true;
    // The names are compared exactly, so "Anna" and "anna" are different authors. A Manager gets
    // no exception here; that level matters only for removing.
    return Metadata().GetNoteAuthor(NoteIndexOf(item)) != CurrentUser().toStdString();
}

// Works in steps that narrow each other: first the page's rights, then whether a note is selected,
// then whose note it is. An Author who selects another user's note gets New and Reply, a View
// caption and no Remove; a Manager in the same place keeps Remove. Without a selection it returns
// early and leaves the preview as it was.
void CDocNotesDlg::UpdateButtons(QMenu* menu)
{
    const bool editable = Editable();
    EnableButtonAndMenuItem(new_, menu, kIdNotesNew, editable);
    EnableButtonAndMenuItem(reply_, menu, kIdNotesReply, editable);
    EnableButtonAndMenuItem(remove_, menu, kIdNotesRemove, editable);
    if (!editable) {
        edit_->setText(QStringLiteral("&View.."));
        SetMenuCommandText(menu, kIdNotesEdit, QStringLiteral("&View..."));
    }
    const HTREEITEM selected = SelectedItem();
    if (selected == nullptr) {
        EnableButtonAndMenuItem(edit_, menu, kIdNotesEdit, false);
        EnableButtonAndMenuItem(reply_, menu, kIdNotesReply, false);
        EnableButtonAndMenuItem(remove_, menu, kIdNotesRemove, false);
        return;
    }
    EnableButtonAndMenuItem(edit_, menu, kIdNotesEdit, true);
    if (CanOnlyView(selected)) {
        edit_->setText(QStringLiteral("&View..."));
        SetMenuCommandText(menu, kIdNotesEdit, QStringLiteral("View..."));
        if (context_.access_level != kDocAccessManager)
            EnableButtonAndMenuItem(remove_, menu, kIdNotesRemove, false);
    } else {
        edit_->setText(QStringLiteral("&Edit..."));
        SetMenuCommandText(menu, kIdNotesEdit, QStringLiteral("Edit..."));
    }
    // The selected item must already carry its index here, since NoteIndexOf is fatal for an index
    // that names no note.
    const CNote* note = Metadata().GetNote(NoteIndexOf(selected));
    ShowPreview(QString::fromUtf8(note->Text.view().data(), static_cast<qsizetype>(note->Text.size())));
}

HTREEITEM CDocNotesDlg::InsertNoteItem(const CNote& note, HTREEITEM parent)
{
    // Items start expanded so that replies show at once, and TVI_LAST keeps siblings in the order
    // in which they are inserted, which is index order during a fill.
    return tree_->InsertItem(TVIF_TEXT | TVIF_STATE, ListText::Of(ShownOutsideTextUtf8(note.Subject.view())),
                             0, 0, TVIS_EXPANDED, TVIS_EXPANDED, 0, parent, TVI_LAST);
}

void CDocNotesDlg::FillNotesTree()
{
    tree_->DeleteAllItems();
    // UpdateButtons does not clear the preview when nothing is selected, so the text of a note
    // that is gone has to be emptied here.
    ShowPreview(QString());
    items_.RemoveAll();
    // Mapping kNoParent to the root lets top-level notes go through the same lookup as replies.
    items_.SetAt(CNote::kNoParent, TVI_ROOT);
    const VellumcrestDocumentMetadata& metadata = Metadata();
    for (int index = 0; index < metadata.GetNoteCount(); ++index) {
        const CNote* note = metadata.GetNote(index);
        if (note == nullptr)
            continue;
        HTREEITEM parent = nullptr;
        // One pass is enough because SetNoteItem enters each item in the map before the next note
        // is read. With note 0 at the top, note 1 answering 0 and note 2 answering 7, note 1 goes
        // below note 0, and note 2 goes to the root because 7 has not been placed.
        if (!items_.Lookup(note->Parent, parent))
            parent = TVI_ROOT;
        SetNoteItem(*note, InsertNoteItem(*note, parent), index);
    }
}

// Writes one note into an existing item and records the link in both directions: item data for
// NoteIndexOf, the map for ItemOfNote and for placing replies. It serves filling, adding and
// editing alike.
void CDocNotesDlg::SetNoteItem(const CNote& note, HTREEITEM item, int index)
{
    tree_->SetItemText(item, 0, ShownOutsideTextUtf8(note.Subject.view()));
    tree_->SetItemText(item, 1, ShownOutsideTextUtf8(note.Author.view()));
    tree_->SetItemText(item, 2, DateTimeFormat(note.Time));
    // This must come before UpdateButtons below, which reads the index back if this item is the
    // selected one.
    tree_->SetItemData(item, index);
    items_.SetAt(index, item);
    const int image = IsKnownNoteType(note.Type) ? static_cast<int>(note.Type) : kTreeNoImage;
    tree_->SetItemImage(item, image, image);
    // After an edit this refreshes the preview, because the selection has not changed and no
    // notification would do it.
    UpdateButtons();
}

void CDocNotesDlg::OnAddNote(HTREEITEM parent)
{
    if (!Editable())
        return;
    // Remembered so that Cancel can put the flag back to what it was, including true when earlier
    // changes are pending.
    const bool was_modified = IsModified();
    const bool reply = parent != nullptr && parent != TVI_ROOT;
    auto note = std::make_unique<CNote>();
    note->Author = CurrentUser().toStdString();
    note->Time = context_.controller->GetClock().Now();
    note->Type = CNote::kGeneral;
    note->Parent = CNote::kNoParent;
    if (reply) {
        // The subject is taken from the tree's column, so it is the parent's subject as shown, not
        // the raw text of the note.
        note->Subject = ReplySubject(QString::fromStdString(tree_->GetItemText(parent, 0))).toStdString();
        // A reply counts as a change from the moment its subject is filled in; Cancel takes this
        // back below.
        MarkModified();
    }
    const int result = CNewNoteDlg(*this, *note, false, &prompter()).DoModal();
    if (result == kIdOk) {
        // The parent's index has to be set before AddNote, which takes the note over.
        note->Parent = reply ? NoteIndexOf(parent) : CNote::kNoParent;
        // The moved pointer is empty after AddNote, so the new item is built through this
        // reference, and the note must live on in the metadata.
        const CNote& shown = *note;
        const int index = Metadata().AddNote(std::move(note));
        const HTREEITEM item = InsertNoteItem(shown, reply ? parent : TVI_ROOT);
        SetNoteItem(*Metadata().GetNote(index), item, index);
        tree_->EnsureVisible(item);
        // Selecting the new item lets the notification show its text and set the buttons for it.
        tree_->SelectItem(item);
        MarkModified();
    } else if (result == kIdCancel) {
        SetModified(was_modified);
    }
}

void CDocNotesDlg::OnEditNote()
{
    const HTREEITEM item = tree_->GetSelectedItem();
    if (item == nullptr)
        return;
    const int index = NoteIndexOf(item);
    // The dialog works on a copy, so Cancel leaves the stored note untouched and OK swaps the copy
    // in at the same index, which keeps the replies' parent indices valid.
    auto note = std::make_unique<CNote>(*Metadata().GetNote(index));
    const bool was_modified = IsModified();
    const int result = CNewNoteDlg(*this, *note, CanOnlyView(item), &prompter()).DoModal();
    if (result == kIdOk) {
        Metadata().ReplaceNote(std::move(note), index);
        SetNoteItem(*Metadata().GetNote(index), item, index);
        MarkModified();
    } else if (result == kIdCancel && !IsUpdating() && IsModified() != was_modified) {
        SetModified(was_modified);
    }
}

void CDocNotesDlg::OnRemoveNote()
{
    const HTREEITEM item = tree_->GetSelectedItem();
    // The button's state stands for the right to remove, as UpdateButtons last set it for the
    // selected note.
    if (item == nullptr || !remove_->isEnabled())
        return;
    const int index = NoteIndexOf(item);
    std::vector<int> removed;
    // The replies are collected before asking, because the wording of the question depends on
    // whether there are any.
    Metadata().FindReplies(index, true, removed);
    const QString question = removed.empty()
                                 ? QStringLiteral("Do you wish to remove this note?")
                                 : QStringLiteral("Do you wish to remove this note and all replies to it?");
    if (prompter().Prompt(this, question, QString::fromLatin1(kNotesTitle), PromptIcon::Question,
                          PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    removed.push_back(index);
    // For note 2 with replies 3 and 5 the list becomes 2, 3, 5, and the loop below removes 5, then
    // 3, then 2.
    std::sort(removed.begin(), removed.end());
    // Highest first, so that the lower indices still name their notes.
    const std::string editor = CurrentUser().toStdString();
    for (auto it = removed.rbegin(); it != removed.rend(); ++it)
        Metadata().RemoveNote(*it, editor, false);
    // Removal shifts the indices of later notes, so the item data and the map no longer match; the
    // tree is rebuilt instead of patched.
    FillNotesTree();
    MarkModified();
}

// Builds a fresh menu for each use. The caller owns it, although the page is also its Qt parent;
// deleting the menu detaches it from the page.
std::unique_ptr<QMenu> CDocNotesDlg::MakeContextMenu()
{
    auto menu = std::make_unique<QMenu>(QStringLiteral("&Notes Right Button"), this);
    const struct
    {
        int id;
        const char* text;
    } items[] = {{kIdNotesNew, "&New..."},
                 {kIdNotesReply, "&Reply..."},
                 {kIdNotesEdit, "&Edit..."},
                 {kIdNotesRemove, "Re&move"}};
    for (const auto& entry : items) {
        QAction* action = menu->addAction(QString::fromLatin1(entry.text));
        action->setData(entry.id);
        // QPushButton::click does nothing on a disabled button, so a menu command cannot do more
        // than the button allows. The buttons must exist before a menu is made.
        QPushButton* button = qobject_cast<QPushButton*>(FindControl(this, entry.id));
        // The menu's commands are the buttons' own.
        connect(action, &QAction::triggered, button, &QPushButton::click);
    }
    UpdateButtons(menu.get());
    return menu;
}

// The note under the pointer is selected first, so the menu's states and commands refer to it. A
// click beside the notes keeps the current selection.
void CDocNotesDlg::OnRightButton(const QPoint& rows_point, const QPoint& screen_point)
{
    std::uint32_t flags = 0;
    if (const HTREEITEM item = tree_->HitTest(rows_point, &flags))
        tree_->SelectItem(item);
    const std::unique_ptr<QMenu> menu = MakeContextMenu();
    menu->exec(screen_point);
}

// Handles the two tree notifications the page cares about. Selection changes whose old state mask
// has the bit set are skipped without a refresh, and a double-click opens the selected note for
// editing or viewing.
std::intptr_t CDocNotesDlg::OnListNotify(int /*control_id*/, NMHDR& record)
{
    if (record.code == TVN_SELCHANGED) {
        const auto& change = static_cast<const NMTREEVIEWA&>(record);
        if ((change.itemOld.stateMask & kChangeOldStateMaskBit) == 0) {
            // The tree tells of the new selection before its caret moves there.
            announced_selection_ = change.itemNew.hItem;
            UpdateButtons();
            // Cleared at once, so that later calls ask the tree again and do not hold on to an
            // item that may be deleted.
            announced_selection_ = nullptr;
        }
        return 0;
    }
    if (record.code == NM_DBLCLK) {
        OnEditNote();
        return 1;
    }
    return 0;
}

void CDocNotesDlg::OnOK()
{
    // Nothing is left to write: the metadata already holds the changes.
    EndWithOk();
}

/*
 * Edits one note in place, or only shows it. The controls are filled from the note while the page
 * is marked as updating, and change notifications are connected only afterwards, so that user
 * edits alone mark the page modified. OnOK reads that same page flag to decide whether to write
 * the note back or to end as Cancel. The page and the note are held by reference and must outlive
 * the dialog.
 */
#include "ui/documents/properties/new_note_dlg.h"

#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "ui/components/balloon/balloon_help.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/resize/window_placement.h"
#include "ui/components/secure_input/combo_box_ex.h"
#include "ui/documents/model/document_note.h"
#include "ui/documents/properties/change_notifications.h"
#include "ui/documents/properties/doc_notes_dlg.h"
#include "ui/documents/properties/item_dialog_support.h"
#include "ui/documents/properties/note_pictures.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace {

constexpr int kNoteDialogWidth = 420;
constexpr int kNoteDialogHeight = 320;
constexpr int kNoteTypeLabel = 1200;
constexpr int kNoteSubjectLabel = 1201;
constexpr int kNoteModifiedLabel = 1202;
constexpr int kNoteAuthorLabel = 1203;

// The position in this array is the stored type value, so the order must not change: a stored 1
// shows as "Alert".
const char* const kNoteTypeNames[kNoteTypeCount] = {"General", "Alert", "Info", "Question", "Problem"};

QLabel* NoteLabel(QWidget* parent, int id, const QRect& place, const QString& text = {})
{
    auto* label = PlaceItemControl(new QLabel(text, parent), id, place);
    // Plain text keeps a label from rendering markup, which matters for the author, a text from
    // outside.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

CNewNoteDlg::CNewNoteDlg(CDocResizeDialog& page, CNote& note, bool view_only, Prompter* prompter)
    : CResizeDialog(&page, 0), RegisteredDialog(this, false), page_(page), note_(note), view_only_(view_only)
{
    setWindowTitle(QString::fromLatin1(kNoteTitle));
    BuildControls(prompter);
}

void CNewNoteDlg::BuildControls(Prompter* prompter)
{
    NoteLabel(this, kNoteSubjectLabel, QRect(8, 10, 60, 20), QStringLiteral("Subject:"));
    subject_ = PlaceItemControl(new QLineEdit(this), kIdNoteSubject, QRect(72, 8, 240, 22));
    text_ = PlaceItemControl(new OutsideTextEdit(this), kIdNoteText, QRect(8, 38, 304, 200));
    NoteLabel(this, kNoteTypeLabel, QRect(8, 250, 60, 20), QStringLiteral("Type:"));
    type_ = PlaceItemControl(new QComboBox(this), kIdNoteType, QRect(72, 248, 140, 24));
    NoteLabel(this, kNoteModifiedLabel, QRect(8, 278, 60, 18), QStringLiteral("Modified:"));
    modified_ = NoteLabel(this, kIdNoteModified, QRect(72, 278, 240, 18));
    NoteLabel(this, kNoteAuthorLabel, QRect(8, 298, 60, 18), QStringLiteral("By:"));
    author_ = NoteLabel(this, kIdNoteAuthor, QRect(72, 298, 240, 18));

    auto* ok = AddItemButton(this, kIdOk, QStringLiteral("OK"), QRect(324, 8, 88, 24), prompter);
    auto* cancel = AddItemButton(this, kIdCancel, QStringLiteral("Cancel"), QRect(324, 38, 88, 24), prompter);
    AddItemButton(this, kIdDocDialogHelp, QStringLiteral("Help"), QRect(324, 68, 88, 24), prompter);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    // activated fires only when the user chooses an entry, not on setCurrentIndex, so Fill leaves
    // type_picked_ false. Choosing the entry already shown counts as a pick too.
    connect(type_, &QComboBox::activated, this, [this] { type_picked_ = true; });
    resize(kNoteDialogWidth, kNoteDialogHeight);
}

void CNewNoteDlg::OnInitDialog()
{
    CResizeDialog::OnInitDialog();
    setProperty("iconResource", kNotesIconResource);
    setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
    // The former state is remembered and put back at the end, so an update already under way on
    // the page is not cut short by this dialog.
    const bool page_updating = page_.IsUpdating();
    page_.SetUpdating(true);
    Fill();
    if (view_only_) {
        subject_->setReadOnly(true);
        text_->setReadOnly(true);
        type_->setEnabled(false);
        // With the fields locked, focus goes to OK so that the keyboard can close the dialog at
        // once.
        FindControl(this, kIdOk)->setFocus();
    }
    // The type, time and author rows stay at the bottom left, while the text box above them takes
    // the extra width and height.
    for (int id :
         {kNoteTypeLabel, kIdNoteType, kNoteModifiedLabel, kIdNoteModified, kNoteAuthorLabel, kIdNoteAuthor})
        AddControl(id, {0, 1, 0, 1});
    AddControl(subject_, {0, 0, 1, 0});
    AddControl(kNoteSubjectLabel, {0, 0, 0, 0});
    AddControl(text_, {0, 0, 1, 1});
    for (int id : {kIdOk, kIdCancel, kIdDocDialogHelp})
        AddControl(id, {1, 1, 1, 1});
    LoadPlacement(&page_, QString::fromLatin1(kDialogSettingsSection),
                  QString::fromLatin1(kNotePlacementEntry));
    page_.SetUpdating(page_updating);
    // Edits here are changes of the page.
    CDocResizeDialog* page = &page_;
    // Connected last: connected before Fill, the initial texts would count as edits and OK would
    // rewrite an untouched note.
    ConnectChangeNotifications(*this, this, [page] { page->MarkModified(); });
}

void CNewNoteDlg::Fill()
{
    const QList<QIcon> icons = MakeNoteTypeIcons();
    for (int type = 0; type < kNoteTypeCount; ++type) {
        const int index = AppendComboBoxExItem(type_, icons, type, QString::fromLatin1(kNoteTypeNames[type]));
        // OnOK reads the type back from this item data, not from the row number or the name.
        type_->setItemData(index, type);
    }
    // subject_kept_ carries the whole subject when the field shows it cut; OnOK passes it back to
    // OutsideText to recover the stored text.
    ShowOutsideText(*subject_, subject_kept_, TextOf(note_.Subject));
    text_->SetOutsideText(TextOf(note_.Text));
    // An unknown type only appears as General here; note_.Type itself is left alone.
    type_->setCurrentIndex(IsKnownNoteType(note_.Type) ? static_cast<int>(note_.Type) : CNote::kGeneral);
    modified_->setText(QString::fromStdString(DateTimeFormat(note_.Time)));
    ShowOutsideText(*author_, TextOf(note_.Author));
}

void CNewNoteDlg::OnOK()
{
    if (subject_->text().isEmpty()) {
        // Kept in last_warning_ as well as shown, so LastWarning can report it after the balloon
        // has gone.
        last_warning_ = {kIdNoteSubject, QStringLiteral("Invalid Note Subject"),
                         QStringLiteral("Note subject cannot be empty")};
        ShowBalloonAtControl(subject_, last_warning_.title, last_warning_.text, this);
        subject_->setFocus();
        // The dialog stays open and the note is still unchanged.
        return;
    }
    // A dialog that only shows a note changes nothing, whatever the page holds.
    if (view_only_ || !page_.IsModified()) {
        EndDialog(kIdCancel);
        return;
    }
    // From here the caller's note changes directly, and there is no way back to the old texts.
    // Time and Author are not touched.
    note_.Subject = WipedOf(OutsideText(*subject_, subject_kept_));
    note_.Text = WipedOf(text_->OutsideText());
    // A known type is always taken from the combo. An unknown one is replaced only after a pick;
    // otherwise merely correcting the subject would turn it into General.
    if (IsKnownNoteType(note_.Type) || type_picked_)
        note_.Type = static_cast<std::uint32_t>(type_->currentData().toInt());
    SavePlacement(QString::fromLatin1(kDialogSettingsSection), QString::fromLatin1(kNotePlacementEntry));
    EndDialog(kIdOk);
}

// The note needs no restoring, since nothing is written to it before OK; only the window placement
// is kept.
void CNewNoteDlg::OnCancel()
{
    SavePlacement(QString::fromLatin1(kDialogSettingsSection), QString::fromLatin1(kNotePlacementEntry));
    EndDialog(kIdCancel);
}

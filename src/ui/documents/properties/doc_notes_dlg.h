#pragma once
// The notes page of a document: its notes as a tree of reply threads
// (subject, author, time), the text of the selected note below, and New,
// Reply, Edit (or View) and Remove, also on the tree's right-button menu.
//
// The tree is a view of the snapshot's metadata object, which every add,
// edit and remove changes at once; OK hands the metadata to the caller.
//
// Who may do what: a read-only page and a Reader only view. Otherwise anyone
// adds and replies; a note is changed only by its author (exact name) and
// removed by its author or a Manager, with its whole thread below it.
//
// Notes come from other users: their subjects, authors and texts are shown
// by the rule for outside text (shown_outside_text.h). A note whose parent names no note placed
// before it shows at the top level, a type without a picture shows none, and
// a snapshot whose metadata or header could not be read ends the page with
// IDCANCEL after a log line, so that the caller changes nothing. An item
// naming no note is our own broken invariant and fatal.
#include "engine/foundation/containers/vellumcrest_rehash_map.h"
#include "ui/components/popups/registered_popup.h"
#include "ui/components/treelist/list_image_list.h"
#include "ui/components/treelist/list_view_defs.h"
#include "ui/components/treelist/sec_tree_defs.h"
#include "ui/documents/properties/doc_properties_context.h"
#include "ui/documents/properties/doc_resize_dialog.h"

#include <memory>

class CNote;
class OutsideTextEdit;
class QMenu;
class QPushButton;
class RuvArivEvor;
class VellumcrestDocumentMetadata;

inline constexpr int kIdNotesTree = 1244;
inline constexpr int kIdNotesPreview = 1171;
inline constexpr int kIdNotesNew = 1009;
inline constexpr int kIdNotesReply = 1118;
inline constexpr int kIdNotesEdit = 1276;
inline constexpr int kIdNotesRemove = 1063;

inline constexpr int kNotesIconResource = 142;
inline constexpr const char* kNotesTitle = "Vellumcrest - Document Notes";
inline constexpr const char* kNotesPlacementEntry = "Notes Dialog";

class CDocNotesDlg : public CDocResizeDialog, public RegisteredDialog, public SECListNotifyTarget
{
    Q_OBJECT

public:
    explicit CDocNotesDlg(const DocPropertiesContext& context);
    ~CDocNotesDlg() override;

    // Enables the buttons and, when given, the same items of the menu; sets
    // the Edit caption and shows the selected note's text.
    void UpdateButtons(QMenu* menu = nullptr);
    void FillNotesTree();
    void SetNoteItem(const CNote& note, HTREEITEM item, int index);
    bool CanOnlyView(HTREEITEM item) const;
    // New (parent TVI_ROOT) and Reply (parent the selected item).
    void OnAddNote(HTREEITEM parent);
    void OnEditNote();
    void OnRemoveNote();

    // The right-button menu ("&Notes Right Button") with its states set; its
    // commands go to the page.
    std::unique_ptr<QMenu> MakeContextMenu();

    RuvArivEvor& Tree() const { return *tree_; }
    // The tree item of a note index, or null when none was placed.
    HTREEITEM ItemOfNote(int index) const;

    std::intptr_t OnListNotify(int control_id, NMHDR& record) override;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void BuildControls();
    void AnchorControls();
    bool Editable() const;
    HTREEITEM SelectedItem() const;
    int NoteIndexOf(HTREEITEM item) const;
    VellumcrestDocumentMetadata& Metadata() const;
    QString CurrentUser() const;
    void ShowPreview(const QString& text);
    void OnRightButton(const QPoint& rows_point, const QPoint& screen_point);
    HTREEITEM InsertNoteItem(const CNote& note, HTREEITEM parent);

    DocPropertiesContext context_;
    ListImageList images_;
    CRehashMap<int, int, HTREEITEM, HTREEITEM> items_;
    // The item a selection notification names, while it is handled.
    HTREEITEM announced_selection_ = nullptr;
    RuvArivEvor* tree_ = nullptr;
    OutsideTextEdit* preview_ = nullptr;
    QPushButton* new_ = nullptr;
    QPushButton* reply_ = nullptr;
    QPushButton* edit_ = nullptr;
    QPushButton* remove_ = nullptr;
};

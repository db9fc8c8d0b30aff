#pragma once
// The base of the document property dialogs (basic information, notes,
// tasks, sharing) and of the audit dialog. It keeps two flags:
//   modified - the dialog holds changes that OK would apply;
//   updating - the dialog is filling its own controls, so change
//              notifications leave the modified flag alone.
// The title carries " *" and OK is enabled exactly while the dialog is
// modified. Once the derived OnInitDialog has run (when the dialog first
// shows), every edit, combo box and date-time edit of the dialog marks it
// modified (change_notifications.h); controls made later connect their own.
//
// Across the top sits the 458 x 58 banner picture (control 1201), centred
// and anchored at half the width change on both sides, with a black band
// behind it over the dialog's whole width. The base anchors the banner
// itself: derived dialogs must not anchor it again.
//
// Common start: a derived OnInitDialog calls this one first (framework
// initialisation, InitResize, title), then fills, anchors and restores its
// placement (RestorePlacement). Common end: EndWithOk after writing the
// changes; Cancel asks "Are you sure you want to discard your changes?"
// while modified, stays open on No, and otherwise ends with IDCANCEL. Both
// store the placement (StorePlacement; dialogs with lists add their widths).
#include "ui/components/resize/resize_dialog.h"

#include <QRect>
#include <QString>

#include <cstdint>

class Prompter;
class QLabel;
class QPushButton;

inline constexpr int kIdDocDialogBanner = 1201;
inline constexpr int kIdDocDialogHelp = 57670;

class CDocResizeDialog : public CResizeDialog
{
    Q_OBJECT

public:
    static constexpr std::uint32_t kPropertyDialogOptions = kNoClipChildren | kNoTransparentGroups;
    static constexpr const char* kDiscardChangesText = "Are you sure you want to discard your changes?";

    // The last warning balloon a field got, kept for whoever looks at the dialog.
    struct FieldWarning
    {
        int control_id = 0;
        QString title;
        QString text;
    };

    // Questions go through the prompter, which outlives the dialog; without
    // one they are the program's message boxes.
    explicit CDocResizeDialog(QWidget* parent, Prompter* prompter = nullptr,
                              std::uint32_t options = kPropertyDialogOptions);

    // Nothing while updating or when the flag already has the value.
    void SetModified(bool modified);
    void MarkModified();
    void UpdateTitle();

    bool IsModified() const { return modified_; }
    bool IsUpdating() const { return updating_; }
    void SetUpdating(bool updating) { updating_ = updating; }

    QLabel* Banner() const { return banner_; }
    // The band behind the banner, in dialog coordinates.
    QRect BandRect() const;
    const FieldWarning& LastWarning() const { return last_warning_; }

protected:
    void OnInitDialog() override;
    void OnCancel() override;

    Prompter& prompter() const;
    // The "Dialog Settings" entry of the dialog's placement; set before
    // OnInitDialog restores it.
    void SetPlacementEntry(const QString& entry) { placement_entry_ = entry; }
    // Restores the stored placement, centred on the parent.
    void RestorePlacement();
    virtual void StorePlacement();
    void EndWithOk();

    // The big icon of the window, by its resource number.
    void SetBigIcon(int resource);
    // A push button with its id; OK, Cancel and Help (57670) are connected
    // to OnOK, OnCancel and the help page.
    QPushButton* AddButton(int id, const QString& text, const QRect& place);
    // The warning balloon at a field in error; the field takes the focus.
    void WarnAtField(QWidget* control, const QString& title, const QString& text);

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    Prompter* prompter_;
    QLabel* banner_;
    QString placement_entry_;
    FieldWarning last_warning_;
    bool modified_ = false;
    bool updating_ = false;
    bool changes_connected_ = false;
};

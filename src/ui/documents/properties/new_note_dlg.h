#pragma once
// One note, shown or edited: subject, text and type, with its time and
// author. Every edit here marks the page that opened the dialog modified;
// filling the dialog does not.
//
// OK refuses an empty subject with a balloon; it closes as Cancel when the
// page holds no changes (nothing was edited here nor before on the page) or
// the dialog only views; otherwise it writes subject, text and type into the
// note. A type that has no entry (written by another program) shows as
// "General" and stays as stored unless the user picks a type.
//
// Subject, text and author are shown by the rule for outside text
// (outside_text_views.h): a subject or text too long to show whole is
// shown cut and read-only, and OK keeps it as stored.
#include "ui/components/popups/registered_popup.h"
#include "ui/components/resize/resize_dialog.h"
#include "ui/components/text/outside_text_views.h"
#include "ui/documents/properties/doc_resize_dialog.h"

class CNote;
class Prompter;
class QComboBox;
class QLabel;
class QLineEdit;

inline constexpr int kIdNoteSubject = 1053;
inline constexpr int kIdNoteText = 1171;
inline constexpr int kIdNoteType = 1029;
inline constexpr int kIdNoteModified = 1043;
inline constexpr int kIdNoteAuthor = 1046;

inline constexpr const char* kNoteTitle = "Vellumcrest - Note";
inline constexpr const char* kNotePlacementEntry = "New Note Dialog";

class CNewNoteDlg : public CResizeDialog, public RegisteredDialog
{
    Q_OBJECT

public:
    CNewNoteDlg(CDocResizeDialog& page, CNote& note, bool view_only, Prompter* prompter = nullptr);

    const CDocResizeDialog::FieldWarning& LastWarning() const { return last_warning_; }

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void BuildControls(Prompter* prompter);
    void Fill();

    CDocResizeDialog& page_;
    CNote& note_;
    bool view_only_;
    bool type_picked_ = false;
    CDocResizeDialog::FieldWarning last_warning_;
    QLineEdit* subject_ = nullptr;
    KeptWholeText subject_kept_;
    OutsideTextEdit* text_ = nullptr;
    QComboBox* type_ = nullptr;
    QLabel* modified_ = nullptr;
    QLabel* author_ = nullptr;
};

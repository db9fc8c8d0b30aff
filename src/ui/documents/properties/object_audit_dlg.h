#pragma once
// The audit dialog of one document or message: who did what to the object
// and when (the access audit), and the digital signatures that protect the
// object's parts. Any audit entry's or part's signature opens the signature
// dialog with its signer, a note on what it covers, and "Verified" from a
// fresh check of the stored part by the engine. A Modify Share List entry
// shows the users it added and removed (Details, or a double click).
//
// It changes nothing: the caller's OK button is "OK" on IDCANCEL, the
// template's IDOK stays hidden and disabled. Closing stores the placement
// and both lists' column widths. A signer the engine cannot supply (its
// local database is not open) ends the dialog with IDCANCEL, silently.
//
// The snapshot must hold what ObjectAuditContext names; a missing part, or
// an object kind other than 1 or 2, is the caller's broken invariant and
// fatal.
#include "ui/components/popups/registered_popup.h"
#include "ui/documents/properties/doc_resize_dialog.h"
#include "ui/documents/properties/object_audit_context.h"
#include "ui/documents/properties/object_audit_texts.h"

class CszListCtrl;
class QPushButton;
class vellumcrest_digital_signature;
struct vellumcrest_object_signed_part;

class CObjectAuditDlg : public CDocResizeDialog, public RegisteredDialog
{
    Q_OBJECT

public:
    explicit CObjectAuditDlg(const ObjectAuditContext& context);
    ~CObjectAuditDlg() override;

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void StorePlacement() override;

private:
    void FillAuditList();
    void FillSignatureList();
    void AddSignatureRow(const QString& text, std::int32_t row_code,
                         const vellumcrest_digital_signature& signature);
    void OnAuditSelChange();
    void OnSignatureSelChange();
    void OnDetails();
    void OnVerifyAuditSignature();
    void OnVerifySignature();
    void ShowSignature(const vellumcrest_digital_signature& signature,
                       const vellumcrest_object_signed_part& part, AuditSignatureSubject subject);
    // The audit entry of the first selected row; -1 when none is selected.
    int SelectedAuditIndex() const;

    ObjectAuditContext context_;
    CszListCtrl* audit_list_;
    CszListCtrl* signature_list_;
    QPushButton* details_;
    QPushButton* verify_entry_;
    QPushButton* verify_signature_;
};

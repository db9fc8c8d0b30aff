#pragma once
// The Sharing page: the share list of one or more documents edited in the
// users tree, with the groups and the folder's users to add and the weakest
// trust level among the chosen users.
//
// Every change the user makes marks the page modified, and so does a list
// the tree could not show in full (keeping it changes it). OK, while
// modified: an unchanged list says so and ends as Cancel, so the caller
// sends nothing; a list with an untrusted user first runs the key signing on
// demand (users it removes leave the list), and the page stays open unless
// that went through. Only OK writes the record's share list.
//
// Names the user snapshot lacks (users not synchronised yet) count towards
// no trust level: they neither block OK nor start the key signing.
#include "ui/components/popups/registered_popup.h"
#include "ui/documents/properties/doc_resize_dialog.h"

class CreateWizServices;
class ShareListEditor;
struct DocSecurityDlgParams;

inline constexpr int kIdSecurityPrompt = 1195;
inline constexpr int kIdSecurityEditor = 1196;

inline constexpr int kSecurityIconResource = 136;
inline constexpr const char* kSecurityTitle = "Vellumcrest - Document Sharing";
inline constexpr const char* kSecurityPlacementEntry = "Sharing Dialog";
inline constexpr const char* kSecurityUnchangedText =
    "The share lists are identical, so no changes will be uploaded to the server.";

class CDocSecurityDlg : public CDocResizeDialog, public RegisteredDialog
{
    Q_OBJECT

public:
    // The record's snapshot, groups and share list are required; the record
    // and the services outlive the page.
    CDocSecurityDlg(DocSecurityDlgParams& params, CreateWizServices& services);
    ~CDocSecurityDlg() override;

    ShareListEditor& Editor() const { return *editor_; }

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void showEvent(QShowEvent* event) override;

private:
    void LoadTree();
    void OnShareListChanged();

    DocSecurityDlgParams& params_;
    CreateWizServices& services_;
    ShareListEditor* editor_;
};

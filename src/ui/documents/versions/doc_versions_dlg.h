#pragma once
// The versions of one document: a row per version (oldest first, up to the
// chosen rollback point) with its creator, sizes, type and upload and
// download progress, and the commands Details, View, Compare, Export,
// Archive, Import and Rollback.
//
// The dialog changes nothing on the server: edited descriptions go into the
// versions' metadata objects of the snapshot and their numbers into the
// parameter record's changed versions, a chosen rollback point into its
// rollback point; the caller acts on them after OK.
//
// Clear copies written for View and Compare live in the user's temporary
// folder, at most one per version while the dialog is open, read-only. OK
// and Cancel hand them to secure deletion, after asking the user to close
// any that another program still holds; a Cancel there keeps the dialog.
//
// The snapshot came from the office: a permission word other than 1, 499 or
// 4095 is read by its bits (logged), a version whose metadata did not
// decrypt shows an empty description and file size and opens its details
// read-only. Fatal, for our own code: a selection beyond the versions and a
// row whose item data is not its version's number.
#include "engine/foundation/containers/vellumcrest_rehash_map.h"
#include "ui/components/commands/command_target.h"
#include "ui/components/popups/registered_popup.h"
#include "ui/documents/properties/doc_resize_dialog.h"
#include "ui/documents/versions/version_button_states.h"
#include "ui/documents/versions/version_row_texts.h"

#include <QString>

#include <cstdint>

class CVersionsListCtrl;
class DocumentVersionsServices;
class QMenu;
class QPushButton;
class VellumcrestDocumentVersionMetadata;
class vellumcrest_object_version_info;
struct DocVersionsDlgParams;

inline constexpr int kIdVersionsList = 1244;
inline constexpr int kVersionsIconResource = 143;
inline constexpr const char* kVersionsTitle = "Vellumcrest - Document Versions";
inline constexpr const char* kVersionsPlacementEntry = "Versions Dialog";
inline constexpr const char* kVersionsCloseToDelete =
    "It must be closed in order to securely delete the file.";
inline constexpr const char* kVersionsNeedsDownload = "This version needs to be downloaded.";
inline constexpr const char* kVersionsLaunchFailed =
    "Unable to launch native application.\nIf you already have the file open, use it, or close it and try "
    "again.";
inline constexpr const char* kVersionsRollbackQuestion =
    "If you choose to continue, the information in all versions after the selected version will be "
    "lost.\n\nDo you wish to rollback to the selected version?";
inline constexpr const char* kVersionsImportText = "NOT IMPLEMENTED";

class CDocVersionsDlg : public CDocResizeDialog, public RegisteredDialog, public CommandTarget
{
    Q_OBJECT

public:
    CDocVersionsDlg(DocVersionsDlgParams& params, DocumentVersionsServices& services);
    ~CDocVersionsDlg() override;

    void FillList();
    void UpdateRow(int row);
    // Button states, and the same on the menu when given.
    void EnableButtons(QMenu* menu = nullptr);
    VersionButtonStates ButtonStates() const;

    void OnProperties();
    void OnView();
    void OnCompare();
    void OnExport();
    void OnArchive();
    void OnImport();
    void OnRollback();

    // The clear file of the version, written once while the dialog is open.
    bool PrepareVersionFile(std::uint32_t version, QString& path, bool warn);
    // False when the user cancelled closing a file; the dialog then stays.
    bool DeleteVersionFiles();

    bool OnCommand(std::uint32_t command_id) override;

    CVersionsListCtrl& List() const { return *list_; }
    DocVersionsDlgParams& Params() const { return params_; }
    VersionsAccess Access() const { return access_; }
    // The version of a row; fatal beyond the versions.
    vellumcrest_object_version_info& VersionAt(int row) const;
    // The version's metadata, or null when it did not decrypt.
    static VellumcrestDocumentVersionMetadata* MetadataOf(const vellumcrest_object_version_info& version);
    // The upload progress of a version that is not complete: only the
    // newest can be on its way up, and only its document's running upload
    // knows how far it is.
    double UploadProgressOf(const vellumcrest_object_version_info& version) const;
    // The number of the clear files written so far.
    int VersionFileCount() const { return version_files_.GetCount(); }
    bool IsFilling() const { return filling_; }

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void StorePlacement() override;

private:
    void BuildControls();
    void AnchorControls();
    QString DocumentName() const;
    bool IsReady(const vellumcrest_object_version_info& version) const;
    bool IsBusy() const;
    // The versions listed: all, or those below the rollback point.
    int ListedCount() const;

    DocVersionsDlgParams& params_;
    DocumentVersionsServices& services_;
    VersionsAccess access_ = VersionsAccess::Reader;
    CVersionsListCtrl* list_ = nullptr;
    CRehashMap<std::uint32_t, std::uint32_t, QString, const QString&> version_files_{17};
    bool filling_ = false;
};

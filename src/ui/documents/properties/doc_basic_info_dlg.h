#pragma once
// The basic information page of a document: name, folder, status and
// description, with the creator, the dates and the document id shown.
//
// Who may change what: a read-only page, a Reader and an Author change
// nothing; a Manager of a document with a work file here keeps its name and
// folder (the tree and New Folder disabled) but may change status and
// description; any other Manager changes everything, and a proposed name
// opens the page already modified.
//
// OK refuses an empty name or one with a character document names cannot
// hold, asks before the extension changes, and refuses the root folder and
// a typed folder with a character folder names cannot hold; otherwise it
// writes name, folders, description and status into the header object.
//
// The header comes from another user: when it is missing (it did not
// decrypt or read) the page logs why and ends with IDCANCEL, so the caller
// changes nothing. Creation and modification times missing from the
// snapshot are the caller's fault and fatal. Its description, status and
// creator are shown by the rule for outside text (outside_text_views.h): a
// description or status too long to show whole is shown cut and not
// editable, and OK writes it back as stored.
#include "ui/components/popups/registered_popup.h"
#include "ui/components/text/outside_text_views.h"
#include "ui/documents/properties/doc_properties_context.h"
#include "ui/documents/properties/doc_resize_dialog.h"
#include "ui/shell/filter_tree/folder_tree.h"

#include <memory>

class CSystemImageList;
class CVellumPathEditCtrl;
class CVellumPathTreeCtrl;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class VellumcrestDocument;

inline constexpr int kIdBasicInfoIcon = 1087;
inline constexpr int kIdBasicInfoName = 1008;
inline constexpr int kIdBasicInfoFolderGroup = 1189;
inline constexpr int kIdBasicInfoFolderTree = 1169;
inline constexpr int kIdBasicInfoPathEdit = 1170;
inline constexpr int kIdBasicInfoNewFolder = 1418;
inline constexpr int kIdBasicInfoStatusLabel = 1190;
inline constexpr int kIdBasicInfoStatus = 1006;
inline constexpr int kIdBasicInfoDescriptionLabel = 1191;
inline constexpr int kIdBasicInfoDescription = 1091;
inline constexpr int kIdBasicInfoCreatorLabel = 1154;
inline constexpr int kIdBasicInfoCreator = 1046;
inline constexpr int kIdBasicInfoDocumentIdLabel = 1192;
inline constexpr int kIdBasicInfoDocumentId = 1047;
inline constexpr int kIdBasicInfoCreatedLabel = 1193;
inline constexpr int kIdBasicInfoCreated = 1032;
inline constexpr int kIdBasicInfoModifiedLabel = 1194;
inline constexpr int kIdBasicInfoModified = 1031;

inline constexpr int kBasicInfoIconResource = 148;
inline constexpr const char* kBasicInfoTitle = "Vellumcrest - Document Properties";
inline constexpr const char* kBasicInfoPlacementEntry = "Basic Info Dialog";

class CDocBasicInfoDlg : public CDocResizeDialog, public RegisteredDialog
{
    Q_OBJECT

public:
    explicit CDocBasicInfoDlg(const DocPropertiesContext& context);
    ~CDocBasicInfoDlg() override;

    bool ValidateName();
    // The system image list's index of the icon shown.
    int IconIndex() const { return icon_index_; }

    CVellumPathTreeCtrl& FolderTree() const { return *tree_; }
    CVellumPathEditCtrl& PathEdit() const { return *path_edit_; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void BuildControls();
    void AnchorControls();
    void FillControls();
    void ApplyEditRights(bool& proposed);
    void ShowStatus(const QString& status);
    void ShowIconFor(const QString& extension);
    void OnNameChange(const QString& text);
    void OnNewFolder();
    VellumcrestDocument& Header() const;

    DocPropertiesContext context_;
    std::unique_ptr<CSystemImageList> images_;
    CFolderTree no_folders_;
    int icon_index_ = -1;
    QLabel* icon_ = nullptr;
    QLineEdit* name_ = nullptr;
    QGroupBox* folder_group_ = nullptr;
    CVellumPathTreeCtrl* tree_ = nullptr;
    CVellumPathEditCtrl* path_edit_ = nullptr;
    QPushButton* new_folder_ = nullptr;
    QComboBox* status_ = nullptr;
    OutsideTextEdit* description_ = nullptr;
    KeptWholeText status_kept_;
    QLabel* creator_ = nullptr;
    QLabel* created_ = nullptr;
    QLabel* document_id_ = nullptr;
    QLabel* modified_ = nullptr;
};

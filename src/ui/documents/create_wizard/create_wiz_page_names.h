#pragma once
// The first page of the create wizard for documents (every mode but the new
// folder): the document name with its file-type icon, the folder (picked in
// the store's folder tree or typed), the status, the descriptions and the
// upload options, shown, hidden, ticked and disabled as the mode asks.
// Leaving it (Next) checks what the mode needs and writes it into the
// creation settings; a refusal shows a balloon at the field and keeps the
// page.
#include "ui/components/images/system_image_list.h"
#include "ui/documents/create_wizard/create_wiz_page.h"
#include "ui/shell/filter_tree/folder_tree.h"

class CVellumPathEditCtrl;
class CVellumPathTreeCtrl;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;

inline constexpr int kIdNamesIcon = 1087;
inline constexpr int kIdNamesName = 1008;
inline constexpr int kIdNamesFolderTree = 1169;
inline constexpr int kIdNamesFolderEdit = 1170;
inline constexpr int kIdNamesNewFolder = 1418;
inline constexpr int kIdNamesFolderGroup = 1186;
inline constexpr int kIdNamesStatus = 1006;
inline constexpr int kIdNamesDescription = 1091;
inline constexpr int kIdNamesVersionDescription = 1281;
inline constexpr int kIdNamesRecursive = 1482;
inline constexpr int kIdNamesReadReceipt = 1282;
inline constexpr int kIdNamesKeepLocked = 1273;
inline constexpr int kIdNamesSecureDelete = 1128;

class CCreateWizPageNames : public CreateWizPage
{
    Q_OBJECT

public:
    explicit CCreateWizPageNames(CreateWizInfo& info, QWidget* parent = nullptr);

    bool OnSetActive() override;
    int OnWizardNext() override;
    bool OnWizardFinish() override { return DoExit(); }
    // Checks and stores the page's input; false keeps the page.
    bool DoExit();

    CVellumPathTreeCtrl& Tree() const { return *tree_; }

protected:
    void OnInitDialog() override;

private:
    void BuildControls();
    void SetUpForMode();
    bool ValidateName(const QString& name);
    bool ValidateFolder(const QStringList& folders);
    void StoreCommonFields();
    void StoreFolders(const QStringList& folders);
    void ShowIconFor(const QString& name);
    void OnNewFolder();
    void OnSecureDeleteClicked(bool checked);
    int FileCount() const;

    CSystemImageList system_images_;
    QString original_name_;
    // The folders shown when the caller gave none.
    CFolderTree no_folders_;
    QLabel* icon_ = nullptr;
    QLineEdit* name_ = nullptr;
    QGroupBox* folder_group_ = nullptr;
    CVellumPathTreeCtrl* tree_ = nullptr;
    CVellumPathEditCtrl* edit_ = nullptr;
    QWidget* new_folder_ = nullptr;
    QComboBox* status_ = nullptr;
    QLineEdit* description_ = nullptr;
    QLineEdit* version_description_ = nullptr;
    QCheckBox* recursive_ = nullptr;
    QCheckBox* read_receipt_ = nullptr;
    QCheckBox* keep_locked_ = nullptr;
    QCheckBox* secure_delete_ = nullptr;
};

#pragma once
// The first page of the create wizard for a new document folder: the folder
// (picked below an existing one, made with "New Folder" or typed) and its
// description. Leaving it refuses no folder, a folder that exists already
// and a typed name with a character folder names cannot hold.
#include "ui/documents/create_wizard/create_wiz_page.h"
#include "ui/shell/filter_tree/folder_tree.h"

class CVellumPathEditCtrl;
class CVellumPathTreeCtrl;
class QLineEdit;

inline constexpr int kIdFolderPageTree = 1169;
inline constexpr int kIdFolderPageEdit = 1170;
inline constexpr int kIdFolderPageNewFolder = 1418;
inline constexpr int kIdFolderPageDescription = 1091;
inline constexpr int kIdFolderPageGroup = 1186;

class CCreateWizPageFolder : public CreateWizPage
{
    Q_OBJECT

public:
    explicit CCreateWizPageFolder(CreateWizInfo& info, QWidget* parent = nullptr);

    bool OnSetActive() override;
    int OnWizardNext() override;
    bool OnWizardFinish() override { return DoExit(); }
    bool DoExit();

    CVellumPathTreeCtrl& Tree() const { return *tree_; }

protected:
    void OnInitDialog() override;

private:
    void OnNewFolder();
    CFolderTree& Folders();

    CFolderTree no_folders_;
    CVellumPathTreeCtrl* tree_;
    CVellumPathEditCtrl* edit_;
    QWidget* group_;
    QWidget* new_folder_;
    QLineEdit* description_;
};

#pragma once
// The Move command, for documents or for a folder: which folder of the
// document store to move to. OK (1) writes the chosen folder path into the
// caller's list; Cancel (2) leaves it.
//
// The folder is picked in a tree of a copy of the folders (the caller's tree
// is never changed) or typed as a path; "New Folder" adds a folder below the
// selected one and starts editing its name. OK refuses, with a warning box,
// the store's root and a folder name holding one of / : * ? " < > | (a
// pasted or renamed name can still carry one); the prompt then stays open.
// The placement is restored when the prompt opens and stored when it ends by
// OK or Cancel.
#include "ui/documents/prompts/document_prompt.h"
#include "ui/shell/filter_tree/folder_tree.h"

#include <QStringList>

class CVellumPathEditCtrl;
class CVellumPathTreeCtrl;

class MoveDocumentsDialog : public ResizableDocumentPrompt
{
public:
    // The path starts the selection and receives the choice; it outlives the prompt.
    MoveDocumentsDialog(QWidget* parent, const FolderTreeNode& folders, QStringList& path,
                        bool moving_folder);

    CVellumPathTreeCtrl& Tree() const { return *tree_; }
    CVellumPathEditCtrl& PathEdit() const { return *edit_; }

protected:
    void OnInitDialog() override;
    void OnButton(int id) override;
    void OnCancel() override;

private:
    void OnNewFolder();
    void SavePlacement();

    CFolderTree folders_;
    QStringList& path_;
    CVellumPathTreeCtrl* tree_;
    CVellumPathEditCtrl* edit_;
};

#pragma once
// The tree in which the user picks a folder of the document store, kept in
// step with a path edit. Folders named in the edit that do not exist yet are
// shown as a provisional branch below the deepest existing one; the branch
// follows the text and disappears when the path names existing folders.
// When the folder model has no tree item, the tree makes the root item
// "Documents" itself; that root never collapses and is never renamed.
// Renaming a label selects the renamed path instead of changing the folder.
#include <QTreeWidget>

#include <memory>

class CVellumPathEditCtrl;
class FolderTreeModel;
class VellumcrestImageList;

class CVellumPathTreeCtrl : public QTreeWidget
{
    Q_OBJECT

public:
    // Item roles for the image indexes in the program's own image list.
    static constexpr int kImageRole = Qt::UserRole + 1;
    static constexpr int kSelectedImageRole = Qt::UserRole + 2;
    static constexpr int kRootImage = 23;
    static constexpr int kFolderImage = 0;
    static constexpr int kOpenFolderImage = 1;

    explicit CVellumPathTreeCtrl(QWidget* parent = nullptr);
    ~CVellumPathTreeCtrl() override;

    // The images the items show; without one, Init gives the tree its own
    // folder images. The list must outlive the tree.
    void SetImageList(const VellumcrestImageList* images) { images_ = images; }
    const VellumcrestImageList* ImageList() const { return images_; }

    // Binds the edit and the model, makes the root item when the model has
    // none, rebuilds the folder items when asked and selects the starting
    // folder. Answers whether that succeeded.
    bool Init(CVellumPathEditCtrl* edit, FolderTreeModel* root, const QStringList& names, bool rebuild);

    // False, with the tree unchanged, when the text names "." or ".." or
    // holds a control character.
    bool SelectPathText(const QString& text);
    bool SelectPath(const QStringList& names);
    // The names from below the root down to the selected folder.
    QStringList GetSelectedPath() const;

    QTreeWidgetItem* RootItem() const;
    QTreeWidgetItem* ProvisionalItem() const { return provisional_; }
    QTreeWidgetItem* SelectedItem() const { return selected_; }
    bool CreatedRoot() const { return created_root_; }
    bool InProvisionalBranch(const QTreeWidgetItem* item) const;

    // The end of a label edit: selects the item's path with its last name
    // replaced by the text (blank text is ignored, as is the root).
    void OnLabelEdited(QTreeWidgetItem* item, const QString& text);

private:
    QTreeWidgetItem* FindOrAddChild(QTreeWidgetItem* parent, const QString& name);
    QTreeWidgetItem* NewFolderItem(QTreeWidgetItem* parent, const QString& name);
    void ShowImages(QTreeWidgetItem* item, int image, int selected_image) const;
    void ShowFolderImagesBelow(QTreeWidgetItem* item) const;
    void DeleteProvisionalBranch();
    void SelectItem(QTreeWidgetItem* item);
    void WriteEdit();
    QStringList PathOf(const QTreeWidgetItem* item) const;

    CVellumPathEditCtrl* edit_ = nullptr;
    FolderTreeModel* model_ = nullptr;
    QTreeWidgetItem* provisional_ = nullptr;
    QTreeWidgetItem* selected_ = nullptr;
    bool created_root_ = false;
    const VellumcrestImageList* images_ = nullptr;
    std::unique_ptr<VellumcrestImageList> own_images_;
};

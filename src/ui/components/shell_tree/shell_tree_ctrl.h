#pragma once
// The folder tree in which the user ticks what a backup job saves. Its first
// root is the file system ("/", shown as "Computer", expanded), its second the
// home folder; neither has a check box (state 4) and neither ever changes.
// Below them are the folders and files the file-system model lists, each with
// a check box: 1 not ticked, 2 partly ticked, 3 ticked, 4 none (an entry that
// could not be read when the ticks were collected).
//
// Ticking a folder ticks everything loaded below it, and entries listed later
// take the tick of their folder; the folders above follow their children
// (partly ticked for a mixture). A folder whose listing is not finished is
// never shown wholly ticked because of the children seen so far: what has not
// arrived yet is unknown. Symbolic links are leaves and never listed, so a
// tick can never reach what a link points to.
//
// Hidden entries are not listed, but one named in a restored list is brought
// in with its tick rather than dropped.
//
// The ticks are stored as two lists of full paths: folders and files. A ticked
// folder stands for everything below it and is listed alone; a ticked link is
// listed among the files as the link it is. A check state outside 1 to 4 is
// the tree's own broken invariant and fatal.
#include <QDir>
#include <QStringList>
#include <QTreeView>

#include <vector>

class ShellTreeModel;
struct ShellTreeNode;

class CShellTreeCtrl : public QTreeView
{
    Q_OBJECT

public:
    static constexpr int kComputerRoot = 0;
    static constexpr int kHomeRoot = 1;

    explicit CShellTreeCtrl(QWidget* parent = nullptr);
    ~CShellTreeCtrl() override;

    // Makes the two roots (the folders are parameters so that tests can use
    // their own), expands the first and selects it.
    void InitRoot(const QString& home_path = QDir::homePath(),
                  const QString& computer_path = QDir::rootPath());

    // Empties both lists and fills them with the ticked items of the tree.
    void GetCheckedItems(QStringList& folders, QStringList& files);
    // Ticks the items of the paths in either list; paths not found are skipped.
    void SetCheckedItems(const QStringList& folders, const QStringList& files);

    // Lists the item's folder when it was not listed yet: the entries arrive
    // from the file-system model's worker.
    virtual void PopulateItem(const QModelIndex& item);

    // What the space key or a click on the check box does to the item.
    void ToggleItemCheckbox(const QModelIndex& item);

    QModelIndex RootItem(int root) const;
    // The item of path below the root among the items loaded so far; invalid when there is none.
    QModelIndex FindItem(int root, const QString& path) const;
    int CheckState(const QModelIndex& item) const;
    // True once the item's folder has been listed completely.
    bool IsListed(const QModelIndex& item) const;
    // Where the item's check box is drawn, in viewport coordinates.
    QRect CheckBoxArea(const QModelIndex& item) const;

    ShellTreeModel& Model() const { return *model_; }

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void SetBranchState(ShellTreeNode* node, int state);
    void UpdateAllParentChecks(ShellTreeNode* item);
    void UpdateAllParentChecks(const std::vector<ShellTreeNode*>& items);
    // False, leaving it, for a folder without a check box: the walk upwards ends there.
    bool RecomputeFolder(ShellTreeNode* folder);
    int StateFromChildren(const ShellTreeNode* folder, const char* function) const;
    void OnFolderListed(ShellTreeNode* folder);
    void CollectChecked(ShellTreeNode* node, QStringList& folders, QStringList& files);
    ShellTreeNode* FindForRestore(ShellTreeNode* root, const QString& path);

    ShellTreeModel* model_;
};

#pragma once
// One item of the folder tree: a root or an entry of the file system, with
// its check state. The tree owns its items; an item's children are the
// entries of its folder that the file-system model has listed so far.
#include <QHash>
#include <QString>

#include <memory>
#include <vector>

// The check states, drawn as images 1 to 4 of the check-box strip.
inline constexpr int kShellNotTicked = 1;
inline constexpr int kShellPartlyTicked = 2;
inline constexpr int kShellTicked = 3;
inline constexpr int kShellNoCheckBox = 4;

struct ShellTreeNode
{
    QString name;
    QString path;
    ShellTreeNode* parent = nullptr;
    std::vector<std::unique_ptr<ShellTreeNode>> children;
    QHash<QString, ShellTreeNode*> children_by_name;
    int row = 0;
    int state = kShellNotTicked;
    // The tick that entries still arriving from an unfinished listing of
    // this folder take: the state the folder itself was last given (ticked
    // or not), never one recomputed from the children seen so far.
    int listing_tick = kShellNotTicked;
    bool root = false;
    bool folder = false;
    // Symbolic links are leaves: the tree never lists what they point to.
    bool link = false;
    bool readable = true;
    bool expanded = false;
    bool listing_requested = false;

    bool CanHaveChildren() const { return folder && !link; }
    ShellTreeNode* Child(const QString& child_name) const { return children_by_name.value(child_name); }
};

#pragma once
// The nodes of the tree/list library's tree. A node owns its children, kept in
// a vector in sibling order; each child knows its parent and its place, so
// siblings and a node's row under its parent are found at once. After an
// insertion or removal among the children, the places of those behind it are
// told again when they are next asked for, up to the child asked about: a
// walk along the siblings tells each place once.
//
// SECTreeNode walks the links as they are. SECTreeNodeX reads the skip level
// kept on the root: the items of that depth drop out of navigation, their
// children joining one sibling chain. SECTreeItemNode is the node the tree
// makes for each item: the item's values, its marks and its wrapped-label
// measurements.
#include "ui/components/treelist/sec_tree_defs.h"

#include <QString>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

class SECTreeRowRec;

class SECTreeNode
{
public:
    SECTreeNode() = default;
    virtual ~SECTreeNode() = default;
    SECTreeNode(const SECTreeNode&) = delete;
    SECTreeNode& operator=(const SECTreeNode&) = delete;

    // --- Navigation (level skipping applies in SECTreeNodeX) ---
    virtual SECTreeNode* GetParent() const { return parent_; }
    virtual SECTreeNode* GetNextSibling() const { return RawNextSibling(); }
    virtual SECTreeNode* GetPrevSibling() const { return RawPrevSibling(); }
    virtual SECTreeNode* GetFirstChild() const { return RawFirstChild(); }
    virtual bool Matches(std::intptr_t /*value*/, const SECTreeNode* /*node*/) const { return false; }
    virtual bool IsExpanded() const { return false; }
    virtual void SetExpanded(bool /*on*/) {}

    // --- The links as stored ---
    SECTreeNode* RawParent() const { return parent_; }
    SECTreeNode* RawNextSibling() const;
    SECTreeNode* RawPrevSibling() const;
    SECTreeNode* RawFirstChild() const { return children_.empty() ? nullptr : children_.front().get(); }
    SECTreeNode* RawLastChild() const { return children_.empty() ? nullptr : children_.back().get(); }
    // The node's place among its parent's children (0 for a node without one).
    std::size_t IndexInParent() const { return parent_ != nullptr ? parent_->PlaceOf(this) : 0; }
    std::size_t RawChildCount() const { return children_.size(); }
    SECTreeNode* RawChild(std::size_t index) const { return children_[index].get(); }
    // Ancestors as stored, the root counted (a top-level node has 1).
    int RawDepth() const;

    // --- Walks over the navigation ---
    std::uint16_t GetDepth() const;
    SECTreeNode* GetRoot() const;
    SECTreeNode* GetFirstSibling() const;
    SECTreeNode* GetLastSibling() const;
    SECTreeNode* GetLastChild() const;
    SECTreeNode* GetFirstLeaf() const;
    SECTreeNode* GetLastLeaf() const;
    // Pre-order successor and predecessor; both stop at the end of the tree.
    SECTreeNode* GetNextInOrder() const;
    SECTreeNode* GetPrevInOrder() const;
    bool IsAncestorOf(const SECTreeNode* node) const;
    bool IsDescendantOf(const SECTreeNode* node) const;
    bool HasChild(const SECTreeNode* node) const;
    int CountChildren() const;
    // The sibling n places after the first sibling, or null.
    SECTreeNode* GetNthSibling(int n) const;
    SECTreeNode* FindInSubtree(std::intptr_t value) const;

    // --- Changing the links ---
    // Adds child after the given child (null: first) and answers it.
    SECTreeNode* AddChild(std::unique_ptr<SECTreeNode> child, const SECTreeNode* after);
    SECTreeNode* AddLastChild(std::unique_ptr<SECTreeNode> child);
    // Takes the node out of its parent's children; the caller owns it.
    std::unique_ptr<SECTreeNode> Unlink();
    // Swaps the node with its previous sibling.
    void MoveBeforePrevious();
    void DeleteChildren();
    // Reorders the children to the given permutation of them.
    void ReorderChildren(const std::vector<SECTreeNode*>& order);

    // --- Level skipping (kept on the root) ---
    void SetSkipLevel(std::uint16_t level) { skip_level_ = level; }
    std::uint16_t GetSkipLevel() const { return skip_level_; }

private:
    // The children from this place on may have moved.
    void ChildrenMovedFrom(std::size_t from) { numbered_ = std::min(numbered_, from); }
    // The place of one of the children, telling the children from the first
    // one not numbered up to it theirs.
    std::size_t PlaceOf(const SECTreeNode* child) const;

    SECTreeNode* parent_ = nullptr;
    // The place among the parent's children, right when below the parent's numbered_.
    mutable std::size_t index_ = 0;
    std::vector<std::unique_ptr<SECTreeNode>> children_;
    // The children before this place carry their place.
    mutable std::size_t numbered_ = 0;
    std::uint16_t skip_level_ = 0;
};

class SECTreeNodeX : public SECTreeNode
{
public:
    SECTreeNode* GetParent() const override;
    SECTreeNode* GetNextSibling() const override;
    SECTreeNode* GetPrevSibling() const override;
    SECTreeNode* GetFirstChild() const override;

private:
    // The skip level of this node's tree, 0 when none.
    int SkipLevel() const;
};

class SECTreeItemNode : public SECTreeNodeX
{
public:
    SECTreeItemNode();

    bool IsExpanded() const override { return (item.state & TVIS_EXPANDED) != 0; }
    void SetExpanded(bool on) override;
    virtual int GetNodeKind() const { return 0; }

    // The item's values; hItem is always the node itself.
    TVITEMA item;
    // Set when the label holds the hanging-indent marker: head and body are
    // the label's two parts, head_width the head's measured width.
    bool hanging_indent = false;
    QString head_text;
    QString body_text;
    std::int32_t head_width = 0;
    std::uint32_t flags = 0; // kTreeItemMarked, kTreeItemHidden
    std::int32_t row_height = 0;
    // The row that shows the item, null while it has none: set by the tree
    // when it gives the item a row, cleared by the row when it goes.
    SECTreeRowRec* row = nullptr;
};

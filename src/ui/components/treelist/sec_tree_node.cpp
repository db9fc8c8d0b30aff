#include "ui/components/treelist/sec_tree_node.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

#include <algorithm>

// --- SECTreeNode: the stored links ------------------------------------------

SECTreeNode* SECTreeNode::RawNextSibling() const
{
    if (parent_ == nullptr)
        return nullptr;
    const std::size_t next = parent_->PlaceOf(this) + 1;
    return next < parent_->children_.size() ? parent_->children_[next].get() : nullptr;
}

SECTreeNode* SECTreeNode::RawPrevSibling() const
{
    if (parent_ == nullptr)
        return nullptr;
    const std::size_t place = parent_->PlaceOf(this);
    return place > 0 ? parent_->children_[place - 1].get() : nullptr;
}

std::size_t SECTreeNode::PlaceOf(const SECTreeNode* child) const
{
    if (child->index_ < numbered_ && children_[child->index_].get() == child)
        return child->index_;
    // Before numbered_ every child carries its place: this one is further on.
    while (numbered_ < children_.size()) {
        SECTreeNode& next = *children_[numbered_];
        next.index_ = numbered_++;
        if (&next == child)
            return next.index_;
    }
    // Only a node's own children are asked about.
    VC_FATAL("SECTreeNode::PlaceOf");
}

int SECTreeNode::RawDepth() const
{
    int depth = 0;
    for (const SECTreeNode* node = parent_; node != nullptr; node = node->parent_)
        ++depth;
    return depth;
}

// --- Walks over the navigation -----------------------------------------------

std::uint16_t SECTreeNode::GetDepth() const
{
    std::uint16_t depth = 0;
    for (const SECTreeNode* node = GetParent(); node != nullptr; node = node->GetParent())
        ++depth;
    return depth;
}

SECTreeNode* SECTreeNode::GetRoot() const
{
    const SECTreeNode* node = this;
    while (node->parent_ != nullptr)
        node = node->parent_;
    return const_cast<SECTreeNode*>(node);
}

SECTreeNode* SECTreeNode::GetFirstSibling() const
{
    const SECTreeNode* node = this;
    while (SECTreeNode* previous = node->GetPrevSibling())
        node = previous;
    return const_cast<SECTreeNode*>(node);
}

SECTreeNode* SECTreeNode::GetLastSibling() const
{
    const SECTreeNode* node = this;
    while (SECTreeNode* next = node->GetNextSibling())
        node = next;
    return const_cast<SECTreeNode*>(node);
}

SECTreeNode* SECTreeNode::GetLastChild() const
{
    SECTreeNode* child = GetFirstChild();
    return child != nullptr ? child->GetLastSibling() : nullptr;
}

SECTreeNode* SECTreeNode::GetFirstLeaf() const
{
    const SECTreeNode* node = this;
    while (SECTreeNode* child = node->GetFirstChild())
        node = child;
    return const_cast<SECTreeNode*>(node);
}

SECTreeNode* SECTreeNode::GetLastLeaf() const
{
    const SECTreeNode* node = this;
    while (SECTreeNode* child = node->GetLastChild())
        node = child;
    return const_cast<SECTreeNode*>(node);
}

SECTreeNode* SECTreeNode::GetNextInOrder() const
{
    if (SECTreeNode* child = GetFirstChild())
        return child;
    for (const SECTreeNode* node = this; node != nullptr; node = node->GetParent())
        if (SECTreeNode* next = node->GetNextSibling())
            return next;
    return nullptr;
}

SECTreeNode* SECTreeNode::GetPrevInOrder() const
{
    if (SECTreeNode* previous = GetPrevSibling())
        return previous->GetLastLeaf();
    return GetParent();
}

bool SECTreeNode::IsAncestorOf(const SECTreeNode* node) const
{
    if (node == nullptr)
        return false;
    for (const SECTreeNode* up = node->GetParent(); up != nullptr; up = up->GetParent())
        if (up == this)
            return true;
    return false;
}

bool SECTreeNode::IsDescendantOf(const SECTreeNode* node) const
{
    return node != nullptr && node->IsAncestorOf(this);
}

bool SECTreeNode::HasChild(const SECTreeNode* node) const
{
    for (SECTreeNode* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        if (child == node)
            return true;
    return false;
}

int SECTreeNode::CountChildren() const
{
    int count = 0;
    for (SECTreeNode* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        ++count;
    return count;
}

SECTreeNode* SECTreeNode::GetNthSibling(int n) const
{
    SECTreeNode* node = GetFirstSibling();
    for (; node != nullptr && n > 0; --n)
        node = node->GetNextSibling();
    return n == 0 ? node : nullptr;
}

SECTreeNode* SECTreeNode::FindInSubtree(std::intptr_t value) const
{
    for (const SECTreeNode* node = this; node != nullptr;) {
        if (node->Matches(value, this))
            return const_cast<SECTreeNode*>(node);
        node = node->GetNextInOrder();
        if (node != nullptr && !IsAncestorOf(node))
            break;
    }
    return nullptr;
}

// --- Changing the links ------------------------------------------------------

SECTreeNode* SECTreeNode::AddChild(std::unique_ptr<SECTreeNode> child, const SECTreeNode* after)
{
    const std::size_t at = after != nullptr && after->parent_ == this ? PlaceOf(after) + 1 : 0;
    child->parent_ = this;
    SECTreeNode* added = child.get();
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(at), std::move(child));
    ChildrenMovedFrom(at);
    return added;
}

SECTreeNode* SECTreeNode::AddLastChild(std::unique_ptr<SECTreeNode> child)
{
    child->parent_ = this;
    child->index_ = children_.size();
    if (numbered_ == children_.size())
        ++numbered_;
    children_.push_back(std::move(child));
    return children_.back().get();
}

std::unique_ptr<SECTreeNode> SECTreeNode::Unlink()
{
    if (parent_ == nullptr)
        return nullptr;
    SECTreeNode* parent = parent_;
    const std::size_t at = parent->PlaceOf(this);
    std::unique_ptr<SECTreeNode> self = std::move(parent->children_[at]);
    parent->children_.erase(parent->children_.begin() + static_cast<std::ptrdiff_t>(at));
    parent->ChildrenMovedFrom(at);
    parent_ = nullptr;
    index_ = 0;
    return self;
}

void SECTreeNode::MoveBeforePrevious()
{
    if (parent_ == nullptr)
        return;
    const std::size_t place = parent_->PlaceOf(this);
    if (place == 0)
        return;
    std::swap(parent_->children_[place - 1], parent_->children_[place]);
    parent_->ChildrenMovedFrom(place - 1);
}

void SECTreeNode::DeleteChildren()
{
    children_.clear();
    numbered_ = 0;
}

void SECTreeNode::ReorderChildren(const std::vector<SECTreeNode*>& order)
{
    // Every place is asked for before any child moves.
    std::vector<std::size_t> places;
    places.reserve(order.size());
    for (const SECTreeNode* node : order)
        places.push_back(PlaceOf(node));
    std::vector<std::unique_ptr<SECTreeNode>> reordered;
    reordered.reserve(children_.size());
    for (std::size_t place : places)
        reordered.push_back(std::move(children_[place]));
    children_ = std::move(reordered);
    ChildrenMovedFrom(0);
}

// --- SECTreeNodeX: level skipping ------------------------------------------

int SECTreeNodeX::SkipLevel() const
{
    return GetRoot()->GetSkipLevel();
}

SECTreeNode* SECTreeNodeX::GetParent() const
{
    SECTreeNode* parent = RawParent();
    const int level = SkipLevel();
    if (level > 0 && parent != nullptr && parent->RawDepth() == level)
        return parent->RawParent();
    return parent;
}

SECTreeNode* SECTreeNodeX::GetFirstChild() const
{
    const int level = SkipLevel();
    if (level == 0 || RawDepth() != level - 1)
        return RawFirstChild();
    for (std::size_t i = 0; i < RawChildCount(); ++i)
        if (SECTreeNode* grandchild = RawChild(i)->RawFirstChild())
            return grandchild;
    return nullptr;
}

SECTreeNode* SECTreeNodeX::GetNextSibling() const
{
    if (SECTreeNode* next = RawNextSibling())
        return next;
    const int level = SkipLevel();
    if (level == 0 || RawDepth() != level + 1)
        return nullptr;
    for (SECTreeNode* uncle = RawParent()->RawNextSibling(); uncle != nullptr;
         uncle = uncle->RawNextSibling())
        if (SECTreeNode* cousin = uncle->RawFirstChild())
            return cousin;
    return nullptr;
}

SECTreeNode* SECTreeNodeX::GetPrevSibling() const
{
    if (SECTreeNode* previous = RawPrevSibling())
        return previous;
    const int level = SkipLevel();
    if (level == 0 || RawDepth() != level + 1)
        return nullptr;
    for (SECTreeNode* uncle = RawParent()->RawPrevSibling(); uncle != nullptr;
         uncle = uncle->RawPrevSibling())
        if (SECTreeNode* cousin = uncle->RawLastChild())
            return cousin;
    return nullptr;
}

// --- SECTreeItemNode ---------------------------------------------------------

SECTreeItemNode::SECTreeItemNode()
{
    item.hItem = this;
    item.iImage = kTreeNoImage;
    item.iSelectedImage = kTreeNoImage;
    item.cchTextMax = 0;
    item.text = ListText::None();
}

void SECTreeItemNode::SetExpanded(bool on)
{
    item.state = on ? (item.state | TVIS_EXPANDED) : (item.state & ~TVIS_EXPANDED);
}

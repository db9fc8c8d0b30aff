#include "ui/components/treelist/sec_list_row_tops.h"

#include <algorithm>
#include <bit>

namespace {

std::size_t LowBit(std::size_t node)
{
    return node & (~node + 1);
}

} // namespace

void SECListRowTops::RowsChanged(int first)
{
    // A node covers the rows up to its own: those before the change keep their sums.
    built_ = std::min(built_, first);
    height_sums_.resize(heights_.size() + 1);
    mark_counts_.resize(heights_.size() + 1);
    ++changes_;
}

void SECListRowTops::Inserted(int index, int count)
{
    const auto at = static_cast<std::ptrdiff_t>(index);
    heights_.insert(heights_.begin() + at, static_cast<std::size_t>(count), 0);
    marked_.insert(marked_.begin() + at, static_cast<std::size_t>(count), 1);
    RowsChanged(index);
}

void SECListRowTops::Removed(int first, int count)
{
    const auto from = static_cast<std::ptrdiff_t>(first);
    heights_.erase(heights_.begin() + from, heights_.begin() + from + count);
    marked_.erase(marked_.begin() + from, marked_.begin() + from + count);
    RowsChanged(first);
}

void SECListRowTops::RemovedAll()
{
    heights_.clear();
    marked_.clear();
    RowsChanged(0);
}

void SECListRowTops::MarkAllChanged()
{
    std::fill(marked_.begin(), marked_.end(), 1);
    RowsChanged(0);
}

void SECListRowTops::MarkChanged(int row)
{
    if (row >= 0 && row < Count())
        SetMark(row, true);
}

int SECListRowTops::Sum(int first, int last)
{
    // Measuring asks the owner for texts; should the owner change the rows
    // meanwhile, the sum starts again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int from = std::max(first, 0);
        const int to = std::min(last, Count());
        if (to <= from)
            return 0;
        if (Settle(from, to))
            return Prefix(to) - Prefix(from);
    }
    // The rows keep changing while they are measured: add them up one by one.
    int sum = 0;
    for (int row = std::max(first, 0); row < std::min(last, Count()); ++row)
        sum += measure_(row);
    return sum;
}

void SECListRowTops::Extend(int node)
{
    for (auto k = static_cast<std::size_t>(built_) + 1; k <= static_cast<std::size_t>(node); ++k) {
        // The node's own row, then its children (the nodes that cover the
        // rest of its run).
        int height = heights_[k - 1];
        int marks = marked_[k - 1];
        for (std::size_t step = 1; step < LowBit(k); step <<= 1) {
            height += height_sums_[k - step];
            marks += mark_counts_[k - step];
        }
        height_sums_[k] = height;
        mark_counts_[k] = marks;
        ++rows_visited_;
    }
    built_ = std::max(built_, node);
}

bool SECListRowTops::Settle(int first, int last)
{
    const std::uint64_t changes = changes_;
    Extend(last);
    for (int row = NextMarked(first, last); row < last; row = NextMarked(row + 1, last)) {
        // Unmarked first: a change the measuring itself brings marks it again.
        SetMark(row, false);
        const int height = measure_(row);
        ++rows_visited_;
        if (changes_ != changes) {
            // Which row was measured is lost with the change: all are asked again.
            MarkAllChanged();
            return false;
        }
        int& counted = heights_[static_cast<std::size_t>(row)];
        AddHeight(row, height - counted);
        counted = height;
    }
    return true;
}

int SECListRowTops::Prefix(int row) const
{
    int sum = 0;
    for (auto node = static_cast<std::size_t>(row); node > 0; node &= node - 1)
        sum += height_sums_[node];
    return sum;
}

void SECListRowTops::AddHeight(int row, int delta)
{
    // Nodes past built_ are summed from the heights when they are reached.
    for (auto node = static_cast<std::size_t>(row) + 1; node <= static_cast<std::size_t>(built_);
         node += LowBit(node))
        height_sums_[node] += delta;
}

void SECListRowTops::SetMark(int row, bool on)
{
    char& mark = marked_[static_cast<std::size_t>(row)];
    if ((mark != 0) == on)
        return;
    mark = on ? 1 : 0;
    const int delta = on ? 1 : -1;
    for (auto node = static_cast<std::size_t>(row) + 1; node <= static_cast<std::size_t>(built_);
         node += LowBit(node))
        mark_counts_[node] += delta;
}

int SECListRowTops::NextMarked(int row, int limit) const
{
    // The tree's nodes are up to date to limit (Settle extended them).
    if (row >= limit)
        return limit;
    int before = 0;
    for (auto node = static_cast<std::size_t>(row); node > 0; node &= node - 1)
        before += mark_counts_[node];
    // Descend to the last position whose marks up to it are only those before
    // row: the next position holds the first mark after them. Without a mark
    // before limit the descent ends at limit.
    std::size_t position = 0;
    int remaining = before + 1;
    for (std::size_t step = std::bit_floor(static_cast<std::size_t>(limit)); step > 0; step >>= 1) {
        const std::size_t next = position + step;
        if (next <= static_cast<std::size_t>(limit) && mark_counts_[next] < remaining) {
            position = next;
            remaining -= mark_counts_[position];
        }
    }
    return static_cast<int>(position);
}

#pragma once
// Where the tree/list library's list places its rows: the sum of the heights
// of any run of rows, as the list's geometry (item rectangles, redrawing,
// scrolling) asks for it. The list's model keeps it in step with its rows.
//
// The heights are kept as last measured in a Fenwick tree, so a sum and the
// change of one height each cost a logarithm of the rows. A row that may
// have another height at its next measuring is marked; a sum measures the
// marked rows inside it, and only those, before it adds up. Rows inserted or
// removed leave the tree's nodes before them as they are: the nodes from the
// change on are summed again, once, when a sum first reaches them.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class SECListRowTops
{
public:
    // Measures the row when it needs it and answers its height.
    using Measure = std::function<int(int row)>;

    void SetMeasure(Measure measure) { measure_ = std::move(measure); }

    // --- Told by the model; new rows are marked ---
    void Inserted(int index, int count);
    void Removed(int first, int count);
    void RemovedAll();

    // Every row may have another height at its next measuring.
    void MarkAllChanged();
    // The row may have another height at its next measuring.
    void MarkChanged(int row);
    // The heights of the rows first to last - 1 together; 0 for an empty run.
    int Sum(int first, int last);

    // Rows and tree nodes looked at so far (marked rows measured, nodes
    // summed again after insertions and removals), for the tests of what a
    // sum costs.
    std::int64_t RowsVisited() const { return rows_visited_; }

private:
    int Count() const { return static_cast<int>(heights_.size()); }
    // Sums the tree's nodes up to this one (1-based) again where they are out of date.
    void Extend(int node);
    // Measures the marked rows of [first, last) and takes their heights;
    // false when the rows changed meanwhile.
    bool Settle(int first, int last);
    // The sum of the heights of the rows before row.
    int Prefix(int row) const;
    void AddHeight(int row, int delta);
    void SetMark(int row, bool on);
    // The first marked row at or after row, when it is before limit; limit otherwise.
    int NextMarked(int row, int limit) const;
    void RowsChanged(int first);

    Measure measure_;
    std::vector<int> heights_;
    std::vector<char> marked_;
    // Fenwick trees (1-based) over the heights and over the marks; their
    // nodes up to built_ are up to date.
    std::vector<int> height_sums_{0};
    std::vector<int> mark_counts_{0};
    int built_ = 0;
    std::uint64_t changes_ = 0;
    std::int64_t rows_visited_ = 0;
};

/*
 * Waiting ids are held twice: the set finds duplicates and answers BeforeWrite, the vector keeps
 * the order of first removal. Both must change together.
 */
#include "ui/shell/ports/row_removal_batch.h"

#include <utility>

namespace vc::shell {

RowRemovalBatch::RowRemovalBatch(ListPaneView& view) : view_([&view]() -> ListPaneView& { return view; }) {}

RowRemovalBatch::RowRemovalBatch(std::function<ListPaneView&()> view) : view_(std::move(view)) {}

RowRemovalBatch::~RowRemovalBatch()
{
    Flush();
}

void RowRemovalBatch::Remove(std::int64_t id)
{
    if (waiting_.insert(id).second)
        ids_.push_back(id);
}

void RowRemovalBatch::BeforeWrite(std::int64_t id)
{
    if (waiting_.count(id) != 0)
        Flush();
}

void RowRemovalBatch::Flush()
{
    if (ids_.empty())
        return;
    // Both containers are emptied before the view is called, so a Remove made during DeleteRows
    // starts a new batch instead of altering the list being walked.
    ListPaneView::Ids going;
    going.swap(ids_);
    waiting_.clear();
    view_().DeleteRows(going);
}

} // namespace vc::shell

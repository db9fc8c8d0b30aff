#include "ui/shell/ports/row_removal_batch.h"

namespace vc::shell {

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
    ListPaneView::Ids going;
    going.swap(ids_);
    waiting_.clear();
    view_.DeleteRows(going);
}

} // namespace vc::shell

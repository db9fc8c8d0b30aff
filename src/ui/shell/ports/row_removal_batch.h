#pragma once
// Rows a controller takes out of its pane while it walks many objects. They
// wait here and leave the list together (ListPaneView::DeleteRows): one pass
// over the list, where a removal for each would take a pass per row.
//
// The list must never show a row that should be gone, nor lose one written
// after its removal: the owner lets the waiting rows go (Flush) before it
// fills the list afresh, and calls BeforeWrite before it writes a row.
#include "ui/shell/ports/list_pane_view.h"

#include <cstdint>
#include <functional>
#include <unordered_set>

namespace vc::shell {

class RowRemovalBatch
{
public:
    // The view outlives the batch.
    explicit RowRemovalBatch(ListPaneView& view);
    // The view as it is when the rows leave: a walk that waits on the user
    // may outlast the pane it began with.
    explicit RowRemovalBatch(std::function<ListPaneView&()> view);
    ~RowRemovalBatch();
    RowRemovalBatch(const RowRemovalBatch&) = delete;
    RowRemovalBatch& operator=(const RowRemovalBatch&) = delete;

    // The object's row (when it has one) is to go.
    void Remove(std::int64_t id);
    // The object's row is about to be written: when its removal waits, the
    // waiting rows go first, so that the row is made afresh as it would
    // have been after a removal of its own.
    void BeforeWrite(std::int64_t id);
    // The waiting rows leave the list.
    void Flush();

private:
    std::function<ListPaneView&()> view_;
    ListPaneView::Ids ids_;
    std::unordered_set<std::int64_t> waiting_;
};

} // namespace vc::shell

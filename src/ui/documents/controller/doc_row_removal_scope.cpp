/*
 * Nests row removal batches: the constructor flushes the enclosing batch and takes its place, the
 * destructor reinstates it before flushing its own.
 */
#include "ui/documents/controller/doc_row_removal_scope.h"

CDocInterface::RowRemovalScope::RowRemovalScope(CDocInterface& doc)
    : doc_(doc), batch_([&doc]() -> ListPaneView& { return doc.View(); }), outer_(doc.row_removals_)
{
    if (outer_ != nullptr)
        outer_->Flush();
    doc_.row_removals_ = &batch_;
}

CDocInterface::RowRemovalScope::~RowRemovalScope()
{
    doc_.row_removals_ = outer_;
    batch_.Flush();
}

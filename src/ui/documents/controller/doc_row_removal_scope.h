#pragma once
// A walk of the documents controller over many documents, any of which may
// go from the list (a document that vanished leaves it through
// RemoveFromAllFilters): while the scope lives the rows wait, and they leave
// the list together when it ends, one pass over the list where a removal
// for each took a pass per row.
//
// The list ends as after one removal at a time: rows an enclosing walk left
// waiting go when a scope begins, a row written meanwhile lets the waiting
// rows go first (DisplayDocumentRow), and so does a fill of the list afresh
// (UpdateDocumentRows). The rows go to the pane shown when they leave.
#include "ui/documents/controller/doc_interface.h"
#include "ui/shell/ports/row_removal_batch.h"

#include <cstdint>

class CDocInterface::RowRemovalScope
{
public:
    explicit RowRemovalScope(CDocInterface& doc);
    ~RowRemovalScope();
    RowRemovalScope(const RowRemovalScope&) = delete;
    RowRemovalScope& operator=(const RowRemovalScope&) = delete;

    // The document's row (when it has one) is to go with the others.
    void Remove(std::int64_t id) { batch_.Remove(id); }

private:
    CDocInterface& doc_;
    vc::shell::RowRemovalBatch batch_;
    vc::shell::RowRemovalBatch* const outer_;
};

/*
 * Answers whether a document has work; without a state, false.
 */
#include "ui/documents/controller/doc_interface.h"

bool CDocInterface::HasWork(std::int64_t object_id) const
{
    return state_ != nullptr && state_->HasWork(object_id);
}

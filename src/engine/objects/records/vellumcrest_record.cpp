/*
 * Stops the program when a record's lifetime and its holder count disagree.
 */
#include "engine/objects/records/vellumcrest_record.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

vellumcrest_record::~vellumcrest_record()
{
    if (reference_count_ != 0)
        VC_FATAL_TEXT("vellumcrest_record::~vellumcrest_record", "invalid reference count");
}

void vellumcrest_record::decrement_reference_count()
{
    // Checked before lowering: 1 drops to 0, while 0 is fatal.
    if (reference_count_ <= 0)
        VC_FATAL_TEXT("vellumcrest_record::decrement_reference_count", "invalid reference count");
    --reference_count_;
}

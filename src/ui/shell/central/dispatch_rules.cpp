/*
 * Checks that a record fits the event reported for it, and ends in a fatal error where it does
 * not.
 */
#include "ui/shell/central/dispatch_rules.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/shell/actions/action_types.h"

namespace vc::shell {

namespace {

const char* const kRulesResponseHelper = "CCentralInterface::ServerRequestResponseHelper";

} // namespace

std::int64_t RequireObjectKind(const Action& record, KindsServed served)
{
    const std::int64_t kind = record.object_kind;
    if (kind < kDocumentKind || kind > kBackupJobKind)
        FatalErrorWithText(kCentralInterfaceFile, kRulesResponseHelper, __LINE__,
                           "illegal object type value");
    // Kind 3 passes for kNoMessages but not for kDocumentsOnly; kAllKinds matches neither half and
    // leaves just the range check above.
    if ((served == kNoMessages && kind == kMessageKind) ||
        (served == kDocumentsOnly && kind != kDocumentKind))
        MismatchedResponse(__LINE__);
    return kind;
}

std::int64_t SingleObjectId(const Action& record)
{
    // An empty list fails too, so front() has an element.
    if (record.object_ids.size() != 1)
        MismatchedResponse(__LINE__);
    return record.object_ids.front();
}

void RequireTransferType(const Action& record, std::int32_t type)
{
    if (record.type != type)
        MismatchedResponse(__LINE__);
}

// The line comes from the caller, so the report points at the check that failed.
void MismatchedResponse(int line)
{
    FatalErrorWithText(kCentralInterfaceFile, kRulesResponseHelper, line, "mismatched response");
}

} // namespace vc::shell

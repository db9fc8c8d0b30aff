#pragma once
// What the dispatch demands of the record an answer belongs to. The record
// is the program's own bookkeeping, so a demand it does not meet is fatal
// (file "CentralInterface"): a kind outside 1 to 3 ("illegal object type
// value"), a kind the event does not serve, a transfer event for a record of
// another type or a transfer record without its one object ("mismatched
// response").
#include "ui/shell/actions/action.h"

#include <cstdint>

namespace vc::shell {

enum ObjectKind : std::int64_t {
    kDocumentKind = 1,
    kMessageKind = 2,
    kBackupJobKind = 3,
};

// Which kinds an event serves.
enum KindsServed {
    kAllKinds,
    kNoMessages,
    kDocumentsOnly,
};

// The record's kind, when the event serves it.
std::int64_t RequireObjectKind(const Action& record, KindsServed served);
// The record's one object id.
std::int64_t SingleObjectId(const Action& record);
void RequireTransferType(const Action& record, std::int32_t type);
// An event that the record's kind or type cannot have.
[[noreturn]] void MismatchedResponse(int line);

} // namespace vc::shell

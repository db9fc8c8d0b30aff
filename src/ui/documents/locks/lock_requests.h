#pragma once
// The requests that end check-outs: the unlock of documents and the delete
// of documents that have no complete version.
#include <cstdint>
#include <memory>
#include <vector>

class Action;

namespace vc::documents {

// The object kind of documents in requests.
inline constexpr std::int64_t kDocumentKind = 1;
// The delete request's action type.
inline constexpr std::int32_t kDeleteActionType = 14;

// "Deleting %d document%s..." of the ids, for the owner.
std::unique_ptr<Action> MakeDeleteRequest(std::uint32_t owner_id, const std::vector<std::int64_t>& ids);

// "Unlocking %d document%s..." of the ids, for the owner; discarded are the
// documents whose changed work files were wiped, to be written again as
// read-only copies once the unlock completes.
std::unique_ptr<Action> MakeUnlockRequest(std::uint32_t owner_id, const std::vector<std::int64_t>& ids,
                                          const std::vector<std::int64_t>& discarded);

} // namespace vc::documents

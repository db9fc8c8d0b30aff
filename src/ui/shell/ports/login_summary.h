#pragma once
// What the documents and messages areas hear of a session's login: the
// objects the synchronisation changed, the server's two change stamps as
// they were when it completed, and the two stamps the local database knew
// when it began (a cache of the areas' filters belongs to those). An
// offline session starts from the stamps the local database last knew,
// before and after alike, with no changed objects.
#include <cstdint>
#include <vector>

namespace vc::shell {

struct LoginSummary
{
    std::vector<std::int64_t> changed_ids;
    std::uint64_t object_timestamp = 0;
    std::uint64_t private_data_timestamp = 0;
    std::uint64_t sync_start_object_timestamp = 0;
    std::uint64_t sync_start_private_data_timestamp = 0;
};

} // namespace vc::shell

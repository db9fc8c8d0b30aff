#pragma once
// What the documents area hears of a session's login: the documents the
// synchronisation changed and the server's two change stamps as they were
// when it completed. An offline session starts from the stamps the local
// database last knew, with no changed documents.
#include <cstdint>
#include <vector>

namespace vc::shell {

struct DocumentsLoginSummary
{
    std::vector<std::int64_t> changed_ids;
    std::uint64_t object_timestamp = 0;
    std::uint64_t private_data_timestamp = 0;
};

} // namespace vc::shell

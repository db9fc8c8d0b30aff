/*
 * Maps a filter id to its area by fixed ranges; ids in the gaps, such as 112 or 1099, give no
 * area.
 */
#include "ui/shell/central/filter_ids.h"

namespace vc::shell {

std::optional<AreaType> AreaOfFilter(std::uint32_t filter)
{
    if (filter == 401)
        return AreaType::Users;
    if (filter == 301)
        return AreaType::Backup;
    if ((filter >= 101 && filter <= 111) || filter >= kFirstFolderFilter)
        return AreaType::Documents;
    if (filter >= 201 && filter <= 207)
        return AreaType::Messages;
    return std::nullopt;
}

} // namespace vc::shell

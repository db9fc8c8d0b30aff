#pragma once
// What the office takes as the office's share groups, besides the
// signatures: what the program's share-groups dialog would accept. Every
// member's program lists the groups by name and looks their members up among
// the office's users, so a set from a modified client that the dialog could
// never make is refused whole, with the reason.
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/objects/users/vellumcrest_user_source.h"

class vellumcrest_share_groups;

namespace vc::office {

// Each group has a name that is not empty, is UTF-8, holds no control
// character and is no other group's (compared byte for byte, as the dialog
// compares them); its member list is well formed and names users of the office only.
vc::Status check_share_groups_content(const vellumcrest_share_groups& groups,
                                      const vellumcrest_user_source& users);

} // namespace vc::office

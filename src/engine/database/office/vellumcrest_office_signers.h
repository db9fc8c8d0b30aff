#pragma once
// Who may sign what the whole office shares: new office data and share
// groups from the server count only when their signer is a stored security
// officer at office level. A section or subsection officer manages only its
// own users and may not change the office's policy or groups; an unknown
// signer is refused like any other outside name.
//
// The role is judged when new data arrives, never again for a stored copy:
// data signed by an officer who is later disabled or demoted stays valid
// until new data replaces it.
#include "engine/foundation/diagnostics/vellumcrest_status.h"

#include <string>

class vellumcrest_database;
class vellumcrest_share_groups;

namespace vc::database {

// Refused, with function naming the caller's operation in the logged reason,
// unless signer_name is a stored office-level security officer.
vc::Status check_office_officer(vellumcrest_database& database, const char* function,
                                const std::string& signer_name);

// The same for every signer of a share-group set: the set signature's and
// the own signature's of every group that is not covered.
vc::Status check_share_groups_officers(vellumcrest_database& database, const char* function,
                                       const vellumcrest_share_groups& groups);

} // namespace vc::database

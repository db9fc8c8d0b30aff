#pragma once
// The one place the database asks whether a stored object's share list is
// authentic before it shows it: the audits from the newest down to the
// newest Create or Modify Share List are each signed by their user, and that
// audit's author signed the share list. Any failure refuses with the reason;
// nothing ends the process.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/objects/users/vellumcrest_user_source.h"

class vellumcrest_object;
class vellumcrest_user;

namespace vc::database {

// With a verifying user, each verification is remembered in the object under
// that user's cached-verification key and newly_cached tells whether the
// object gained any (the caller then stores it); without one nothing is
// cached and the object stays as it was.
vc::Status check_share_list_signature(vellumcrest_crypto_manager& crypto,
                                      const vellumcrest_user_source& users, vellumcrest_user* verifying_user,
                                      vellumcrest_object& object, bool& newly_cached);

} // namespace vc::database

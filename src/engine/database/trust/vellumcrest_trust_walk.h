#pragma once
// The web of trust over a snapshot of users, seen from one user (the root):
// every user gets a trust path. The root is Fully trusted with a path of its
// own self-signature; a user the root signed is Fully trusted with the
// root's path; a user reached through others is Indirectly trusted, its path
// naming every signer on the way; everyone else stays Untrusted.
//
// Only signatures on a user's current key set made with the signer's current
// key count, and only on key sets that still have their signing key and have
// not expired. A signature of kind 2 passes trust on: the users the signed
// user signed are reached through it. The walk is breadth first without a
// depth limit; a user takes the path of the first signature that reaches
// it, so ties between equally short chains go to the signer queued first
// (snapshot order, then the order of the signatures on the key set).
//
// The snapshot is outside data as far as this walk is concerned: a signer
// that is not in the snapshot, or a signature the check below refuses, only
// makes that one link not count (logged). A root that is missing, has no
// valid current key set, has no self-signature or fails the root check
// leaves everyone Untrusted and refuses the walk.
#include "engine/foundation/diagnostics/vellumcrest_status.h"

#include <cstdint>
#include <string>

class vellumcrest_digital_signature;
class vellumcrest_key_set;
class vellumcrest_user;
class vellumcrest_user_info;

namespace vc::database {

// What a walk asks before it relies on a signature. The plain walk trusts
// the signatures as they stand (a user interface preview of its own data);
// the database's walk checks them with the crypto manager.
class trust_checks
{
public:
    virtual ~trust_checks() = default;
    // The root's own key set, before anyone is trusted through it.
    virtual vc::Status check_root(vellumcrest_user& root) = 0;
    // The signer's signature on the signed user's current key set.
    virtual vc::Status check_link(vellumcrest_user& signer, vellumcrest_user& signed_user,
                                  vellumcrest_digital_signature& signature) = 0;
};

// The signer's signature on the key set, or null when it has none (records
// from outside may lack any signature).
vellumcrest_digital_signature* find_key_set_signature(const vellumcrest_key_set& key_set,
                                                      const std::string& signer_name);

// Fills the trust path of every user of the snapshot. Without checks (null)
// every signature counts as it stands. key_lifetime is the office's key
// expiry period in months, -1 for none.
vc::Status walk_web_of_trust(const std::string& root_name, vellumcrest_user_info& snapshot,
                             std::int32_t key_lifetime, trust_checks* checks);

} // namespace vc::database

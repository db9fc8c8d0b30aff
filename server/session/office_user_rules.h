#pragma once
// What the office lets a user do to user records, free of sessions and
// sockets: every function compares what a client sent with what the store
// holds and refuses with the reason, or builds the record to store. Nothing
// here trusts the sent record beyond the fields the rule names; the rest is
// taken from the stored record.
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/objects/users/vellumcrest_user_source.h"

#include <memory>
#include <string>

class vellumcrest_crypto_manager;
class vellumcrest_user;
class vellumcrest_user_key_signature;

namespace vc::office {

class office_store;

// The store's users for signature checks, with one record (the one being
// sent, which may carry a new key set) standing in for its stored copy.
class store_user_source final : public vellumcrest_user_source
{
public:
    explicit store_user_source(office_store& store, const vellumcrest_user* stand_in = nullptr)
        : store_(store), stand_in_(stand_in)
    {}
    std::unique_ptr<vellumcrest_user> fetch_user(const std::string& name) const override;

private:
    office_store& store_;
    const vellumcrest_user* stand_in_;
};

// The own record as its user sends it (36): the same name and office, the
// same enabled, officer and section fields; a security level set only once;
// key sets only added, unstamped; a hashed pass phrase present (it becomes
// the login digest).
vc::Status check_own_user_change(const vellumcrest_user& stored, const vellumcrest_user& sent);

// An enabled security officer at office level whose current key set is valid.
vc::Status check_office_officer(const vellumcrest_user& user);

// A signature (41) by `signer` on the stored signed user's key set
// `signature.key_index` (a valid index): made with the signer's current key
// set, which is valid (its signing key held, not expired), and verifying
// under that key set over the signed key set. A signature whose bytes do
// not verify would reach every client as the signer's word.
vc::Status check_key_signature(vellumcrest_crypto_manager& crypto, const vellumcrest_user& signer,
                               const vellumcrest_user& signed_user,
                               vellumcrest_user_key_signature& signature);

// Whether `requester` may fetch the target's recovery material (91,
// recovery_material): an enabled officer for the target or one of its
// account-recovery agents (may_read_recovery_material).
vc::Status check_recovery_reader(const vellumcrest_user& requester, const vellumcrest_user& target);

// A disclosure (93) by `agent`, one of the stored target's account-recovery
// agents: the stored record with only the agent's own disclosures taken from
// the sent one (whose agents, threshold and agent count must stay); every
// other agent's split and disclosures stay as stored. Each disclosure names
// an enabled officer for the target (looked up in `users`), never the agent.
vc::Status disclosed_user(const vellumcrest_user_source& users, const vellumcrest_user& agent,
                          const vellumcrest_user& stored, const vellumcrest_user& sent,
                          std::unique_ptr<vellumcrest_user>& out);

// A recovery (95) by `coordinator`, an enabled officer for the stored target
// that is its password-reset coordinator or holds disclosures from at least
// the threshold of its distinct account-recovery agents (its own split
// counted when it is one of them): the stored record with the sent
// pass-phrase data, master keys and key-set flags; the key sets themselves
// stay.
vc::Status recovered_user(const vellumcrest_user& coordinator, const vellumcrest_user& stored,
                          const vellumcrest_user& sent, std::unique_ptr<vellumcrest_user>& out);

} // namespace vc::office

/*
 * Turns the signatures stored on signed users into lists keyed by signer, then runs a first-in,
 * first-out queue of those links outward from the root. A user's path must be set before its own
 * links leave the queue, because those it signed start from a copy of that path. Links hold raw
 * pointers into the snapshot, so its users and signatures must stay in place until the walk
 * returns. Each refusal comes after the paths are reset and before any is filled.
 */
#include "engine/database/trust/vellumcrest_trust_walk.h"

#include "engine/foundation/containers/vellumcrest_rehash_map.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"

#include <deque>
#include <vector>

namespace vc::database {

namespace {

constexpr const char* kTrustWalk = "vellumcrest_database::calculate_trust";

// One counted signature: the signed user and the signature on its current
// key set. The pointers stay valid while the snapshot is not changed.
struct signed_link
{
    vellumcrest_user* signed_user;
    vellumcrest_digital_signature* signature;
};

// A signer whose trust is passed on over one of its links.
struct pending_link
{
    vellumcrest_user* signer;
    signed_link link;
};

using signed_by_lists = CRehashMap<std::string, const std::string&, std::vector<signed_link>>;
using visited_set = CRehashMap<std::string, const std::string&, bool, bool>;

// A current key set that can still vouch for anything: its signing key is
// there and it has not expired.
bool has_usable_key_set(const vellumcrest_user& user, std::int32_t key_lifetime)
{
    if (!user.has_key_sets())
        return false;
    // The current index is only used once the user is known to have key sets.
    const vellumcrest_key_set& current = user.get_key_set(user.get_key_index());
    return !current.signing_key_lost && !current.is_expired(key_lifetime);
}

void ignore_link(const std::string& signer, const vellumcrest_user& signed_user, const std::string& reason)
{
    (void)vc::refuse(kTrustWalk, "signature of " + signer + " on " + signed_user.get_username() +
                                     " does not count: " + reason);
}

// For every signer, the users whose current key set it signed with its own
// current key, in snapshot order, then in the order of the signatures.
void build_signed_by_lists(vellumcrest_user_info& snapshot, std::int32_t key_lifetime, signed_by_lists& lists)
{
    for (const auto& user : snapshot.get_users()) {
        if (!has_usable_key_set(*user, key_lifetime))
            continue;
        vellumcrest_key_set& current = user->get_key_set(user->get_key_index());
        for (const auto& signature : current.signatures) {
            // Without its record the signer's current key index is unknown, so the signature
            // cannot be judged.
            const vellumcrest_user* signer = snapshot.lookup(signature->signer_user_name);
            if (signer == nullptr) {
                ignore_link(signature->signer_user_name, *user, "signer not found");
                continue;
            }
            // A signature made with an older key of the signer no longer counts.
            if (!signer->has_key_sets() || signature->key_index != signer->get_key_index())
                continue;
            // The first link of a signer creates its list. If A signed B's current key set, this
            // appends B to the list of A. The root's self-signature lands in the root's own list
            // too; the visited test drops it later.
            lists[signature->signer_user_name].push_back({user.get(), signature.get()});
        }
    }
}

vc::Status refuse_all(const std::string& root_name, const std::string& reason)
{
    return vc::refuse(kTrustWalk, "nobody is trusted from " + root_name + ": " + reason);
}

} // namespace

vellumcrest_digital_signature* find_key_set_signature(const vellumcrest_key_set& key_set,
                                                      const std::string& signer_name)
{
    const int index = key_set.find_signature(signer_name, nullptr);
    return index < 0 ? nullptr : key_set.signatures[static_cast<std::size_t>(index)].get();
}

vc::Status walk_web_of_trust(const std::string& root_name, vellumcrest_user_info& snapshot,
                             std::int32_t key_lifetime, trust_checks* checks)
{
    // Done before the first possible refusal, so no path from an earlier calculation survives a
    // refused walk.
    for (const auto& user : snapshot.get_users())
        user->trust_path.reset();

    vellumcrest_user* root = snapshot.lookup(root_name);
    if (root == nullptr)
        return refuse_all(root_name, "root not found");
    if (!has_usable_key_set(*root, key_lifetime))
        return refuse_all(root_name, "no valid key set");
    const vellumcrest_digital_signature* self_signature =
        find_key_set_signature(root->get_key_set(root->get_key_index()), root_name);
    if (self_signature == nullptr)
        return refuse_all(root_name, "no self-signature");

    signed_by_lists lists(17, 10);
    build_signed_by_lists(snapshot, key_lifetime, lists);

    // Asked before the root gets a level, so a failed check leaves nobody trusted.
    if (checks != nullptr) {
        if (vc::Status status = checks->check_root(*root); !status)
            return refuse_all(root_name, status.reason());
    }
    root->trust_path.level = kTrustFull;
    root->trust_path.add_entry(root_name, true, self_signature->key_index, self_signature->time);

    visited_set visited(17, 10);
    std::deque<pending_link> queue;
    // Queues links without asking whether the signed user was already reached; that is settled
    // when the link is taken out.
    const auto pass_on = [&](vellumcrest_user* signer) {
        if (const auto* signed_users = lists.PLookup(signer->get_username()))
            for (const signed_link& link : *signed_users)
                queue.push_back({signer, link});
    };
    pass_on(root);
    visited.SetAt(root_name, true);

    while (!queue.empty()) {
        const pending_link next = queue.front();
        queue.pop_front();
        vellumcrest_user& signer = *next.signer;
        vellumcrest_user& signed_user = *next.link.signed_user;
        vellumcrest_digital_signature& signature = *next.link.signature;
        // A user signed by several trusted signers is queued once per link. The first accepted
        // link fixes its path and later ones are dropped.
        if (visited.PLookup(signed_user.get_username()) != nullptr)
            continue;
        if (checks != nullptr) {
            // A refused link does not mark the user as visited, so another signer's link can still
            // reach it.
            if (vc::Status status = checks->check_link(signer, signed_user, signature); !status) {
                ignore_link(signer.get_username(), signed_user, status.reason());
                continue;
            }
        }
        const bool passes_trust_on = signature.kind == vellumcrest_user::kTransitiveKeySignature;
        // Starts from the signer's finished path. If root R signs A, A gets R's path [R] and Full;
        // if A's links are passed on and A signed B, B gets [R, A] and Indirect. The flag stored
        // with A's entry is that of A's signature on B, not of R's on A.
        vellumcrest_user_trust_path path(signer.trust_path);
        if (&signer == root) {
            path.level = kTrustFull;
        } else {
            path.level = kTrustIndirect;
            path.add_entry(signer.get_username(), passes_trust_on, signature.key_index, signature.time);
        }
        signed_user.trust_path = path;
        // Without this the signed user is trusted itself, but the users it signed are not reached
        // through it.
        if (passes_trust_on)
            pass_on(&signed_user);
        visited.SetAt(signed_user.get_username(), true);
    }
    return vc::Status::ok();
}

} // namespace vc::database

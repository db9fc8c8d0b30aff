#pragma once
// The signatures on the key sets of a user's own record as the user sends it
// (36). Others' signatures reach the office through the key-signature
// request, where each is verified; a record the user sends must not be a way
// around that. The user's client may hold its record from before a
// signature was added, or with a signature since replaced, so what it sends
// on a key set the office already holds says nothing: the stored signatures
// stay. A key set the record adds must be set and name the user, his office
// and its own index (the digest a signature covers holds these, not the
// key set's place in the record); it carries the signatures made on it
// before it was sent (the owner's own), and each must verify.
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/objects/users/vellumcrest_user_source.h"

class vellumcrest_crypto_manager;
class vellumcrest_user;

namespace vc::office {

// The sent record (which continues the stored one: check_own_user_change
// accepted it) gets the stored signatures on every key set the store holds;
// each added key set must be the user's own at its index, and each
// signature on it must verify as the key-signature request checks one (the
// sent record itself signing for its owner, the store's record for anyone
// else). Refused with the reason otherwise.
vc::Status take_own_key_signatures(vellumcrest_crypto_manager& crypto, const vellumcrest_user_source& users,
                                   const vellumcrest_user& stored, vellumcrest_user& sent);

} // namespace vc::office

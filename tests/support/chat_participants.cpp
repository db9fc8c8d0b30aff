/*
 * Makes the three participants and gives their key sets fixed times, then registers the finished
 * users in both sources; it also looks a participant up by name and opens one's master keys again.
 * Both the registration and the lookup go through all().
 */
#include "support/chat_participants.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "support/test_users.h"

namespace vc::test {

ChatParticipants::ChatParticipants(vellumcrest_crypto_manager& manager)
    : crypto(manager), alice(make_user_with_keys(crypto, "alice", kSeedPassphrase)),
      bob(make_user_with_keys(crypto, "bob", kSeedPassphrase)),
      carol(make_user_with_keys(crypto, "Carol", kSeedPassphrase))
{
    // The order of the stamps matters for Carol: her first set gets 1000 before make_key_set adds
    // the second, which then gets 2000, so kChatKeyTime, 1500, falls between them.
    alice->set_timestamp(kFirstKeyTime);
    bob->set_timestamp(kFirstKeyTime);
    carol->set_timestamp(kFirstKeyTime);
    carol->make_key_set(crypto, -1);
    carol->set_timestamp(kSecondKeyTime);
    for (vellumcrest_user* participant : all()) {
        users.add(*participant);
        trust.add(*participant, kTrustFull);
    }
}

vellumcrest_user& ChatParticipants::user(const std::string& name) const
{
    // The comparison is exact, so "carol" does not find "Carol" and ends in the fatal error.
    for (vellumcrest_user* participant : all())
        if (participant->get_username() == name)
            return *participant;
    VC_FATAL("ChatParticipants::user");
}

void ChatParticipants::reopen_keys(vellumcrest_user& user) const
{
    vellumcrest_passphrase_key::key_reference derived;
    vellumcrest_master_keys::master_key_reference master;
    const std::int32_t curve = user.get_security_level();
    if (!user.passphrase_key().get_key(crypto, ObfuscatedString(kSeedPassphrase), derived) ||
        !user.master_keys().get_encryption_master_key(crypto, curve, user.passphrase_key(), master) ||
        !user.master_keys().get_signing_master_key(crypto, curve, user.passphrase_key(), master))
        VC_FATAL("ChatParticipants::reopen_keys");
}

} // namespace vc::test

#pragma once
// Three users with real keys for the chat-session tests and fuzz target, all
// made in one crypto session so that each can act as the local user of its
// own client: "alice", "bob" and "Carol" (upper case first, so that the
// case-insensitive order the chat keeps and the byte-wise order differ).
// alice and bob have one key set; Carol has two, the second stamped after
// kChatKeyTime, so that a chat shared at that time uses Carol's older key.
// Every user is in the user source and, Fully trusted, in the trust source.
// Needs no GoogleTest.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "support/test_trust_source.h"
#include "support/test_user_source.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vc::test {

class ChatParticipants
{
public:
    static constexpr std::int64_t kFirstKeyTime = 1000;
    // Between Carol's two key sets.
    static constexpr std::int64_t kChatKeyTime = 1500;
    static constexpr std::int64_t kSecondKeyTime = 2000;
    // After every key set.
    static constexpr std::int64_t kLateKeyTime = 2500;

    explicit ChatParticipants(vellumcrest_crypto_manager& crypto);

    // The users in the order the chat sorts them.
    std::vector<vellumcrest_user*> all() const { return {alice.get(), bob.get(), carol.get()}; }
    std::vector<std::string> names() const { return {"alice", "bob", "Carol"}; }
    // The user of that name; fatal for another name.
    vellumcrest_user& user(const std::string& name) const;
    // Opens the user's master keys again after a new crypto session.
    void reopen_keys(vellumcrest_user& user) const;

    vellumcrest_crypto_manager& crypto;
    std::unique_ptr<vellumcrest_user> alice;
    std::unique_ptr<vellumcrest_user> bob;
    std::unique_ptr<vellumcrest_user> carol;
    TestUserSource users;
    TestTrustSource trust;
};

} // namespace vc::test

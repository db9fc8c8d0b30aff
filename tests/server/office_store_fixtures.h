#pragma once
// Small records for the office store tests: an in-memory office, users with a
// pass phrase set the fast way, objects with a share list and audits.
#include "engine/objects/audits/vellumcrest_object_audit.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "server/store/office_store.h"
#include "support/key_session.h"
#include "support/share_list_samples.h"
#include "support/status_assertions.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

namespace vc::test {

inline std::unique_ptr<vc::office::office_store> make_memory_store(const char* office = "office")
{
    std::unique_ptr<vc::office::office_store> store;
    EXPECT_TRUE(IsOk(vc::office::office_store::create_in_memory(office, store)));
    return store;
}

// A user as add-user makes one: names, enabled, a pass phrase set with
// change_passphrase (minimum rounds in a KeySession).
inline std::unique_ptr<vellumcrest_user> make_office_user(vellumcrest_crypto_manager& crypto,
                                                          const std::string& name,
                                                          const char* passphrase = "pass phrase")
{
    auto user = std::make_unique<vellumcrest_user>();
    user->set_username(name);
    user->set_officename("office");
    user->set_enabled(true);
    EXPECT_TRUE(IsOk(user->change_passphrase(crypto, -1, 0, ObfuscatedString(passphrase))));
    return user;
}

// An object with this share list and one audit per sequence number.
inline std::unique_ptr<vellumcrest_object>
make_office_object(const share_entries& entries, std::initializer_list<std::uint32_t> audit_sequences = {1})
{
    auto object = std::make_unique<vellumcrest_object>();
    make_share_list(1, entries).copy(object->share_list());
    for (std::uint32_t sequence : audit_sequences) {
        auto audit = std::make_unique<vellumcrest_object_audit>();
        audit->set(vellumcrest_audit_action::modify_metadata, "alice", 0, sequence);
        object->audits().push_back(std::move(audit));
    }
    return object;
}

} // namespace vc::test

#pragma once
// Shared set-up of the key-set, signature and recovery tests: a session whose
// timed pass-phrase hashes stop at their minimum rounds, master keys made
// straight from random secrets, and key sets made under them.
#include "crypto_test_values.h"
#include "engine/crypto/keys/vellumcrest_key_set.h"
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"

#include <gtest/gtest.h>

#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace vc::test {

inline std::uint32_t fast_clock()
{
    static std::uint32_t now = 0;
    return now += 1000;
}

inline std::int64_t now()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

class KeySetSession
{
public:
    KeySetSession() : crypto(0)
    {
        crypto.set_passphrase_hash_clock(&fast_clock);
        crypto.initialize_session();
        signing_master = master(0);
        encryption_master = master(0);
    }

    master_ref master(std::int32_t curve)
    {
        ClearBuffer secret;
        crypto.make_pseudorandom_bytes(32, true, secret);
        return master_from(curve, secret);
    }

    master_ref master_from(std::int32_t curve, const ClearBuffer& secret)
    {
        const ProtectedBuffer protected_secret(secret);
        return master_ref(crypto.new_master_key_data(curve, protected_secret), &crypto,
                          crypto.get_session_id());
    }

    // A key set of the office "office" under the session's master keys.
    vellumcrest_key_set& key_set(const std::string& user, std::int32_t key_index, std::int32_t months)
    {
        key_sets.emplace_back();
        key_sets.back().make(crypto, signing_master, encryption_master, user, "office", key_index, months);
        return key_sets.back();
    }

    manager crypto;
    master_ref signing_master;
    master_ref encryption_master;
    std::deque<vellumcrest_key_set> key_sets;
};

// The master key's secret, for comparing recovered keys.
inline std::vector<std::uint8_t> secret_of(const master_ref& key)
{
    ClearBuffer secret;
    key.get_data()->key.GetClearBuffer(secret);
    return std::vector<std::uint8_t>(secret.GetData(), secret.GetData() + secret.GetSize());
}

template <class T> std::unique_ptr<T> round_trip(T& object)
{
    ClearBuffer bytes;
    serialize_object_to_array(&object, bytes);
    std::unique_ptr<vellumcrest_serialized_object> read;
    if (!try_serialize_object_from_array(bytes.GetSize(), bytes.GetData(),
                                         &vellumcrest_engine_serializer::object_builder, T::kClassTag, read))
        return nullptr;
    return std::unique_ptr<T>(dynamic_cast<T*>(read.release()));
}

} // namespace vc::test

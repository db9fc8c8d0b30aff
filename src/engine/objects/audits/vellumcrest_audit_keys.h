#pragma once
// The keys of the users around one audit signature, as signing and checking
// need them: the signer's newest key, the author's public keys and the
// verifying user's cached-verification keys. Views over the user's own data,
// valid while the user record they were taken from lives.
#include "engine/crypto/keys/vellumcrest_key_set.h"

#include <cstdint>
#include <span>
#include <string>

// The user who signs: names, security level (the curve whose hash makes the
// digest), and the newest key set's index and signing key of the current
// crypto session.
struct vellumcrest_audit_signer
{
    const std::string& user_name;
    const std::string& office_name;
    std::int32_t security_level;
    std::int32_t key_index;
    const vellumcrest_key_set::asymmetric_key& signing_key;
};

// The user an audit names as its author: user name, security level and key
// sets by key index, oldest first (null where the user holds none).
struct vellumcrest_audit_author
{
    const std::string& user_name;
    std::int32_t security_level;
    std::span<const vellumcrest_key_set* const> key_sets;
};

// The user who checks with caching: key sets by key index, oldest first (null
// where the user holds none), and the encryption master key of the current
// session that opens their cached-verification keys.
struct vellumcrest_audit_verifier
{
    std::span<vellumcrest_key_set* const> key_sets;
    const vellumcrest_key_set::master_key& encryption_master;
};

/*
 * Records one audit entry and makes and checks its signature. calculate_hash is the common core:
 * sign and both checks run it over the entry's current fields, so a covered field changed after
 * signing no longer matches. Both checks compare names, look up keys and test the security level
 * before they hash, and each failed step returns its own refusal. The caching check also picks one
 * of the verifier's key sets and hands its key to the signature.
 */
#include "engine/objects/audits/vellumcrest_object_audit.h"

#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "engine/foundation/utilities/vellumcrest_little_endian.h"
#include "platform/vc_clock.h"

#include <span>
#include <string>

namespace {

using manager = vellumcrest_crypto_manager;

constexpr const char* kVerify = "vellumcrest_object_audit::verify_signature";
constexpr const char* kVerifyWithCaching = "vellumcrest_object_audit::verify_signature_with_caching";
// Audits are data signatures.
constexpr std::int32_t kDataSignature = 0;

// The bytes are laid out in a fixed order, so machines of either byte order get the same digest: 5
// is hashed as 05 00 00 00.
void hash_value(manager& crypto, const manager::reference<manager::hash_context_data>& hash,
                std::uint32_t value)
{
    std::uint8_t bytes[4];
    vc::store_le32(bytes, value);
    crypto.hash_chunk(hash, bytes, sizeof bytes);
}

bool is_security_level(std::int32_t level)
{
    return level >= 0 && level <= 2;
}

// The key set of a key index (outside data: any number), or null when the
// user holds none there.
template <class KeySet> KeySet* key_set_at(std::span<KeySet* const> key_sets, std::int32_t key_index)
{
    // With three key sets, 0 to 2 pass while -1 and 3 give null; an empty span gives null for any
    // index.
    if (key_index < 0 || static_cast<std::size_t>(key_index) >= key_sets.size())
        return nullptr;
    KeySet* key_set = key_sets[static_cast<std::size_t>(key_index)];
    // An empty slot and a key set without is_set both come back as null, so callers need a single
    // test.
    return key_set != nullptr && key_set->is_set ? key_set : nullptr;
}

} // namespace

void vellumcrest_object_audit::bufferize(vellumcrest_serializer& serializer)
{
    // The order of these calls fixes the field order of the serialized form; moving one breaks the
    // reading of data already written.
    serializer.bufferize(user_name_);
    serializer.bufferize(action_code_);
    serializer.bufferize_raw64(time_);
    serializer.bufferize(version_id_);
    serializer.bufferize(sequence_number_);
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(share_list_change_));
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(signature_));
}

void vellumcrest_object_audit::set(vellumcrest_audit_action action, const std::string& user_name,
                                   std::int32_t version_id, std::uint32_t sequence_number)
{
    action_code_ = static_cast<std::uint32_t>(action);
    user_name_ = user_name;
    version_id_ = version_id;
    sequence_number_ = sequence_number;
    // The old change and signature belong to the previous action. Fill the new share-list change
    // after this call and sign last, since the digest covers the change.
    share_list_change_.remove_all();
    signature_.clear();
}

vellumcrest_object_audit::description vellumcrest_object_audit::describe() const
{
    description result;
    result.action_text = get_audit_action_text(action_code_);
    result.action_code = action_code_;
    if (version_id_ != kNoVersion)
        result.version_text = std::to_string(version_id_);
    result.time = time_;
    result.user_name = user_name_;
    return result;
}

void vellumcrest_object_audit::calculate_hash(vellumcrest_crypto_manager& crypto, std::int32_t security_level,
                                              ClearBuffer& out) const
{
    manager::reference<manager::hash_context_data> hash;
    crypto.initialize_hash(security_level, hash);
    // The order and width of what is hashed from here on are part of the signature format; a
    // change to either invalidates existing signatures.
    hash_value(crypto, hash, action_code_);
    if (!user_name_.empty())
        crypto.hash_chunk(hash, user_name_.data(), static_cast<std::uint32_t>(user_name_.size()));
    // The cast keeps the bit pattern, so kNoVersion (-1) is hashed as FF FF FF FF.
    hash_value(crypto, hash, static_cast<std::uint32_t>(version_id_));
    hash_value(crypto, hash, sequence_number_);
    share_list_change_.hash(crypto, hash);
    crypto.finalize_hash(hash, out);
}

void vellumcrest_object_audit::sign(vellumcrest_crypto_manager& crypto,
                                    const vellumcrest_audit_signer& signer)
{
    ClearBuffer digest;
    calculate_hash(crypto, signer.security_level, digest);
    // The current time goes to the signature alone; time_ keeps its value.
    signature_.sign(crypto, signer.security_level, signer.user_name, signer.office_name, signer.key_index,
                    kDataSignature, vc::platform::unix_time_seconds(), digest, signer.signing_key);
}

vc::Status vellumcrest_object_audit::verify_signature(vellumcrest_crypto_manager& crypto,
                                                      const vellumcrest_audit_author& author,
                                                      std::int32_t& key_index)
{
    // Set before the first refusal, so the caller learns the index even when the check fails.
    key_index = signature_.key_index;
    if (signature_.signer_user_name != author.user_name)
        return vc::refuse(kVerify, "invalid username");
    const vellumcrest_key_set* key_set = key_set_at(author.key_sets, signature_.key_index);
    if (key_set == nullptr)
        return vc::refuse(kVerify, "invalid key index");
    // The level is passed straight on to initialize_hash, so it has to be in range before the
    // digest is started.
    if (!is_security_level(author.security_level))
        return vc::refuse(kVerify, "invalid security level");
    ClearBuffer digest;
    calculate_hash(crypto, author.security_level, digest);
    if (!signature_.verify(crypto, author.security_level, digest, key_set->get_signing_public_key()))
        return vc::refuse(kVerify, "invalid signature");
    return vc::Status::ok();
}

vc::Status vellumcrest_object_audit::verify_signature_with_caching(vellumcrest_crypto_manager& crypto,
                                                                   const vellumcrest_audit_author& author,
                                                                   const vellumcrest_audit_verifier& verifier,
                                                                   std::int32_t& key_index, bool& changed)
{
    key_index = signature_.key_index;
    // Cleared before the first refusal, so each early return reports no change; just the final
    // verify_with_caching call can set it.
    changed = false;
    if (signature_.signer_user_name != author.user_name)
        return vc::refuse(kVerifyWithCaching, "invalid username");
    const vellumcrest_key_set* key_set = key_set_at(author.key_sets, signature_.key_index);
    if (key_set == nullptr)
        return vc::refuse(kVerifyWithCaching, "invalid key index");
    // The cache names the verifier's key it was made under; a signature
    // without a cache gets one under the verifier's newest key.
    const std::int32_t verifier_index = signature_.cached_key_index != -1
                                            ? signature_.cached_key_index
                                            : static_cast<std::int32_t>(verifier.key_sets.size()) - 1;
    // Without a cache, three key sets give index 2. A verifier with no key sets gives -1, which
    // key_set_at turns into null and so into a refusal.
    vellumcrest_key_set* verifier_key_set = key_set_at(verifier.key_sets, verifier_index);
    if (verifier_key_set == nullptr)
        return vc::refuse(kVerifyWithCaching, "invalid key index");
    if (!is_security_level(author.security_level))
        return vc::refuse(kVerifyWithCaching, "invalid security level");
    const auto& cached_verification_key =
        verifier_key_set->get_cached_verification_symmetric_key(crypto, verifier.encryption_master);
    ClearBuffer digest;
    calculate_hash(crypto, author.security_level, digest);
    // verifier_index must be the index of the key set that cached_verification_key came from, so
    // the two are passed together.
    if (!signature_.verify_with_caching(crypto, author.security_level, digest,
                                        key_set->get_signing_public_key(), cached_verification_key,
                                        verifier_index, changed))
        return vc::refuse(kVerifyWithCaching, "invalid signature");
    return vc::Status::ok();
}

/*
 * Keeps a salted hash of a pass phrase with its age limit and policy snapshot, and answers whether
 * a typed pass phrase matches, has expired or was set under another policy. An object starts
 * unset; set_passphrase or reading a stored record makes it usable, and the checks end in a fatal
 * error before that. Whatever changes the time, age or snapshot must recompute the authenticator
 * afterwards, as both changing methods do. Matching, expiry and policy are separate questions, so
 * a caller that needs all three answers must ask each.
 */
#include "engine/crypto/keys/vellumcrest_hashed_passphrase.h"

#include "engine/crypto/manager/vellumcrest_crypto_manager_key_calls.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "engine/foundation/utilities/vellumcrest_little_endian.h"
#include "platform/vc_clock.h"

#include <algorithm>
#include <ctime>

namespace {

using manager = vellumcrest_crypto_manager;

// Local midnight at the start of the day that holds the time.
std::int64_t local_midnight(std::int64_t when)
{
    const auto seconds = static_cast<std::time_t>(when);
    std::tm fields{};
    // A time the system cannot turn into a date is returned unchanged, so is_expired still gets a
    // number and must guard its own addition against overflow.
    if (localtime_r(&seconds, &fields) == nullptr)
        return when;
    fields.tm_hour = 0;
    fields.tm_min = 0;
    fields.tm_sec = 0;
    fields.tm_isdst = -1; // let the system decide daylight saving
    return static_cast<std::int64_t>(std::mktime(&fields));
}

} // namespace

vellumcrest_hashed_passphrase::vellumcrest_hashed_passphrase()
    : creation_time_(vc::platform::unix_time_seconds())
{}

vellumcrest_hashed_passphrase::~vellumcrest_hashed_passphrase()
{
    maximum_age_ = -1;
    policy_snapshot_ = 0;
    round_count_ = -1;
}

void vellumcrest_hashed_passphrase::bufferize(vellumcrest_serializer& serializer)
{
    // The order and width of these calls are the stored format; moving one makes existing records
    // unreadable unless the class version changes with it.
    serializer.bufferize(set_);
    serializer.bufferize_raw64(creation_time_);
    serializer.bufferize(maximum_age_);
    serializer.bufferize(policy_snapshot_);
    serializer.bufferize(authenticator_);
    serializer.bufferize(digest_);
    serializer.bufferize(round_count_);
    serializer.bufferize(salt_);
}

void vellumcrest_hashed_passphrase::check_set(const char* function) const
{
    // The line reported is the one in this helper, so the function name passed in is what tells
    // the callers apart.
    if (!set_)
        FatalError(__FILE__, function, __LINE__);
}

void vellumcrest_hashed_passphrase::set_passphrase(vellumcrest_crypto_manager& crypto,
                                                   std::int32_t maximum_age_days, std::int64_t creation_time,
                                                   std::uint32_t policy_snapshot,
                                                   const ObfuscatedString& passphrase,
                                                   const passphrase_key_reference& key)
{
    creation_time_ = creation_time;
    maximum_age_ = maximum_age_days;
    policy_snapshot_ = policy_snapshot;
    set_ = true;
    crypto.make_hashed_passphrase(passphrase, salt_, round_count_, digest_);
    // Must come after the time, age and snapshot are assigned, because it reads them from the
    // members.
    compute_authenticator(crypto, key);
}

void vellumcrest_hashed_passphrase::change_passphrase_policy_snapshot(vellumcrest_crypto_manager& crypto,
                                                                      std::uint32_t policy_snapshot,
                                                                      const passphrase_key_reference& key)
{
    check_set("vellumcrest_hashed_passphrase::change_passphrase_policy_snapshot");
    policy_snapshot_ = policy_snapshot;
    compute_authenticator(crypto, key);
}

void vellumcrest_hashed_passphrase::compute_authenticator(vellumcrest_crypto_manager& crypto,
                                                          const passphrase_key_reference& key)
{
    manager::reference<manager::symmetric_key_data> hmac_key;
    crypto.make_passphrase_symmetric_key(key, hmac_key);
    manager::reference<manager::hmac_context_data> hmac;
    crypto.initialize_hmac(hmac_key, hmac);
    std::uint8_t fields[16];
    vc::store_le(fields, static_cast<std::uint64_t>(creation_time_), 8);
    // Sixteen bytes in all: time at 0, age at 8, snapshot at 12. The cast keeps the bits, so an
    // age of -1 goes in as FF FF FF FF.
    vc::store_le(fields + 8, static_cast<std::uint32_t>(maximum_age_), 4);
    vc::store_le(fields + 12, policy_snapshot_, 4);
    crypto.hmac_chunk(hmac, fields, sizeof fields);
    crypto.finalize_hmac(hmac, authenticator_);
}

bool vellumcrest_hashed_passphrase::validate(vellumcrest_crypto_manager& crypto,
                                             const ObfuscatedString& passphrase) const
{
    static constexpr const char* kFunction = "vellumcrest_hashed_passphrase::validate";
    check_set(kFunction);
    // Comes before the hashing, so a refused salt or round count never decides how much work is
    // done here.
    if (!crypto.check_passphrase_hash_parameters(salt_, round_count_, kFunction))
        return false;
    ClearBuffer digest;
    crypto.make_fixed_hashed_passphrase(passphrase, salt_, round_count_, digest);
    return vc::key_calls::equal_secret(digest, digest_);
}

bool vellumcrest_hashed_passphrase::is_expired(std::int32_t policy_maximum_age_days) const
{
    return is_expired(policy_maximum_age_days, vc::platform::unix_time_seconds());
}

bool vellumcrest_hashed_passphrase::is_expired(std::int32_t policy_maximum_age_days, std::int64_t now) const
{
    check_set("vellumcrest_hashed_passphrase::is_expired");
    std::int32_t age = maximum_age_;
    // The stricter limit wins, and -1 must not reach std::min, where it would beat every real age.
    // Stored 90 with policy 30 gives 30, stored -1 with policy 30 gives 30, and stored 90 with
    // policy -1 gives 90.
    if (policy_maximum_age_days != -1)
        age = maximum_age_ == -1 ? policy_maximum_age_days : std::min(maximum_age_, policy_maximum_age_days);
    if (age == -1)
        return false;
    // The creation time comes with the user record from the server and can lie
    // anywhere: an expiry past the end of time never comes, one before its
    // start has come.
    std::int64_t expiry = 0;
    // The age is widened before it is multiplied, so only the addition can overflow. A positive
    // age overflows past the end of time and is not expired; a negative one overflows before its
    // start and is.
    if (__builtin_add_overflow(local_midnight(creation_time_), static_cast<std::int64_t>(age) * 86400,
                               &expiry))
        return age < 0;
    // Created at 15:30 with an age of 30, it expires 30 times 86400 seconds after 00:00 of that
    // day; at exactly that second it is still valid. An age of 0 has expired as soon as the
    // creation day's midnight is past.
    return now > expiry;
}

bool vellumcrest_hashed_passphrase::is_obsolete(vellumcrest_crypto_manager& crypto,
                                                const ClearBuffer& policy) const
{
    check_set("vellumcrest_hashed_passphrase::is_obsolete");
    return crypto.make_passphrase_policy_snapshot(policy) != policy_snapshot_;
}

// The stored limit in days, not the days that remain; -1 means none, and the policy's own limit is
// not taken into account.
std::int32_t vellumcrest_hashed_passphrase::get_expiry_days() const
{
    check_set("vellumcrest_hashed_passphrase::get_expiry_days");
    return maximum_age_;
}

std::uint32_t vellumcrest_hashed_passphrase::get_passphrase_policy_snapshot() const
{
    check_set("vellumcrest_hashed_passphrase::get_passphrase_policy_snapshot");
    return policy_snapshot_;
}

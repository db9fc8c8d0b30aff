// The pass-phrase key (the root of a user's secrets), the keys derived from
// it, and the encrypted list of earlier pass phrases.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/crypto/manager/vellumcrest_crypto_manager_key_calls.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"

#include <string>

using namespace vc::key_calls;

// Derives a symmetric key from secret and salt inside the parent's library context. The parent's
// curve entry sets the key length and the hash, so two parents of different curves can give
// different keys for the same secret.
void vellumcrest_crypto_manager::derive_key(const reference<asymmetric_key_data>& parent,
                                            const ClearBuffer& secret, const ClearBuffer& salt,
                                            reference<symmetric_key_data>& out, const char* function)
{
    // The methods of this class call one another with lock_ held and each takes it again, so the
    // lock has to be re-entrant.
    CriticalSectionLock hold(&lock_);
    const asymmetric_key_data* pair = check_reference(parent, function);
    const curve_entry& curve = curve_table[pair->curve_index];
    ZHandle key = Z_INVALID_HANDLE;
    // The result is only a handle that lives in pair->context. The record made from it therefore
    // keeps a reference to the parent, whose context is needed again to destroy the key.
    check(Z_Derive_Key(pair->context, secret.GetData(), secret.GetSize(), salt.GetData(), salt.GetSize(),
                       curve.symmetric_key_length, curve.hash_id, &key),
          function);
    // Building the reference counts the new record. If out already named a record, the assignment
    // then lets go of that one.
    out = reference<symmetric_key_data>(new_symmetric_key_data(parent, key), this, session_id_);
}

// Hashes a new pass phrase and records the digest together with salt and round_count as they stand
// after the hash. The caller has to keep both values: set_passphrase_key reaches the same key only
// with the same pass phrase, salt and count.
void vellumcrest_crypto_manager::make_passphrase_key(const ObfuscatedString& passphrase, ClearBuffer& salt,
                                                     std::int32_t& round_count,
                                                     reference<passphrase_key_data>& out)
{
    // Held through the whole hash, so other threads that need the manager wait until it is done.
    CriticalSectionLock hold(&lock_);
    check_session("vellumcrest_crypto_manager::make_passphrase_key");
    ClearBuffer digest;
    do_hashed_passphrase(passphrase, false, kPassphraseMinimumMilliseconds, kPassphraseMinimumRounds, salt,
                         round_count, digest);
    // The record takes its own copy of this buffer, so key and digest can go at the end of the
    // call.
    const ProtectedBuffer key(digest);
    out = reference<passphrase_key_data>(
        new_passphrase_key_data(salt, static_cast<std::uint32_t>(round_count), key), this, session_id_);
}

// Rebuilds the key from a stored salt and count. Nothing here compares the pass phrase with a
// known value: a mistyped one still gives a record, and the difference only matters once a package
// is opened with it. When the parameters are refused, out keeps its former handle.
vc::Status vellumcrest_crypto_manager::set_passphrase_key(const ObfuscatedString& passphrase,
                                                          const ClearBuffer& salt, std::int64_t round_count,
                                                          reference<passphrase_key_data>& out)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::set_passphrase_key";
    CriticalSectionLock hold(&lock_);
    check_session(kFunction);
    // The salt and count are stored in the user record, which comes from the
    // server: a count that would hash for hours is refused, not run.
    if (vc::Status status = check_passphrase_hash_parameters(salt, round_count, kFunction); !status)
        return status;
    ClearBuffer digest;
    // The count is narrowed to 32 bits only after the check has seen all 64. Cast first,
    // 4294967297 would have been checked as 1.
    do_fixed_hashed_passphrase(passphrase, kPassphraseMinimumMilliseconds, kPassphraseMinimumRounds, salt,
                               static_cast<std::int32_t>(round_count), digest);
    const ProtectedBuffer key(digest);
    out = reference<passphrase_key_data>(
        new_passphrase_key_data(salt, static_cast<std::uint32_t>(round_count), key), this, session_id_);
    return vc::Status::ok();
}

void vellumcrest_crypto_manager::make_passphrase_symmetric_key(const reference<passphrase_key_data>& key,
                                                               reference<symmetric_key_data>& out)
{
    CriticalSectionLock hold(&lock_);
    check_session("vellumcrest_crypto_manager::make_passphrase_symmetric_key");
    // Always curve 2, whatever curve the user's keys use.
    reference<asymmetric_key_data> common;
    // Wrapping and unwrapping both come through this overload. The index selects the key length
    // and hash used by derive_key, so the two directions have to agree on it.
    get_common_asymmetric_key(2, common);
    make_passphrase_symmetric_key(common, key, out);
}

// Derives in the context of an existing symmetric key, so that the new key can be used beside it
// in the same library context.
void vellumcrest_crypto_manager::make_passphrase_symmetric_key(
    const reference<symmetric_key_data>& context_key, const reference<passphrase_key_data>& key,
    reference<symmetric_key_data>& out)
{
    CriticalSectionLock hold(&lock_);
    // A counted copy of the parent, not a reference into the record: out may be the same handle as
    // context_key, and assigning it could delete that record.
    const reference<asymmetric_key_data> parent =
        check_reference(context_key, "vellumcrest_crypto_manager::make_passphrase_symmetric_key")->parent;
    make_passphrase_symmetric_key(parent, key, out);
}

// The other two overloads end here. The stored digest is the secret and the record's salt serves a
// second time as the derivation salt. No fresh random input goes in, which is why a later call can
// derive the key that opens an earlier package.
void vellumcrest_crypto_manager::make_passphrase_symmetric_key(const reference<asymmetric_key_data>& parent,
                                                               const reference<passphrase_key_data>& key,
                                                               reference<symmetric_key_data>& out)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::make_passphrase_symmetric_key";
    CriticalSectionLock hold(&lock_);
    const passphrase_key_data* record = check_reference(key, kFunction);
    ClearBuffer digest;
    record->key.GetClearBuffer(digest);
    derive_key(parent, digest, record->salt, out, kFunction);
}

// Encrypts bytes under a key derived for this one call. The pass-phrase key itself is never handed
// to wrap_package, and the derived key is let go on return.
void vellumcrest_crypto_manager::wrap_with_passphrase_key(const reference<passphrase_key_data>& key,
                                                          bool compress, bool salt, const ClearBuffer& bytes,
                                                          ClearBuffer& out)
{
    CriticalSectionLock hold(&lock_);
    reference<symmetric_key_data> wrapping;
    make_passphrase_symmetric_key(key, wrapping);
    wrap_package(wrapping, compress, salt, 0, bytes.GetData(), bytes.GetSize(), out);
}

// Derives the wrapping key again from the same record, so it opens what wrap_with_passphrase_key
// made with an equal key. The status of unwrap_package goes back unchanged and has to be tested
// before out is used.
vc::Status vellumcrest_crypto_manager::unwrap_with_passphrase_key(const reference<passphrase_key_data>& key,
                                                                  const ClearBuffer& package,
                                                                  ClearBuffer& out)
{
    CriticalSectionLock hold(&lock_);
    reference<symmetric_key_data> wrapping;
    make_passphrase_symmetric_key(key, wrapping);
    return unwrap_package(wrapping, 0, package.GetData(), package.GetSize(), out);
}

// Moves a package from one pass-phrase key to another without looking at its content. The
// arguments function and what only name the caller and the data in error messages.
vc::Status vellumcrest_crypto_manager::rewrap_with_passphrase_keys(
    const reference<passphrase_key_data>& old_key, const reference<passphrase_key_data>& new_key,
    const ClearBuffer& package, ClearBuffer& out, const char* function, const char* what)
{
    CriticalSectionLock hold(&lock_);
    // Both handles are checked before any work, so an unusable new_key stops the call before the
    // package is decrypted.
    check_reference(old_key, function);
    check_reference(new_key, function);
    ClearBuffer bytes;
    // A package that does not open is reported as a status, while a bad handle is fatal: the
    // package is data, the handle is the caller's duty.
    if (!unwrap_with_passphrase_key(old_key, package, bytes))
        return vc::refuse(function, std::string("can't open ") + what);
    wrap_with_passphrase_key(new_key, false, false, bytes, out);
    return vc::Status::ok();
}

void vellumcrest_crypto_manager::set_passphrase_history(const reference<passphrase_key_data>& key,
                                                        const std::vector<ObfuscatedString>& passphrases,
                                                        ClearBuffer& out)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::set_passphrase_history";
    CriticalSectionLock hold(&lock_);
    check_reference(key, kFunction);
    // An empty list is a caller's error and fatal, so a stored history holds at least one pass
    // phrase when written here.
    if (passphrases.empty())
        VC_FATAL(kFunction);
    ClearBuffer packed;
    ObfuscatedString::BufferizeObfuscatedStringArray(passphrases, packed);
    wrap_with_passphrase_key(key, true, true, packed, out);
}

vc::Status vellumcrest_crypto_manager::get_passphrase_history(const reference<passphrase_key_data>& key,
                                                              const ClearBuffer& history,
                                                              std::vector<ObfuscatedString>& out)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::get_passphrase_history";
    CriticalSectionLock hold(&lock_);
    check_reference(key, kFunction);
    ClearBuffer packed;
    if (!unwrap_with_passphrase_key(key, history, packed))
        return vc::refuse(kFunction, "can't open history");
    // Unpacked into a local list and moved at the end, so a failure at either step leaves out as
    // it was.
    std::vector<ObfuscatedString> passphrases;
    if (!ObfuscatedString::DebufferizeObfuscatedStringArray(packed, passphrases))
        return vc::refuse(kFunction, "can't unpack history");
    out = std::move(passphrases);
    return vc::Status::ok();
}

// The list is not unpacked on the way. Bytes that decrypt but are not a valid list are carried
// over and refused only by get_passphrase_history.
vc::Status
vellumcrest_crypto_manager::rewrap_passphrase_history(const reference<passphrase_key_data>& old_key,
                                                      const reference<passphrase_key_data>& new_key,
                                                      const ClearBuffer& history, ClearBuffer& out)
{
    return rewrap_with_passphrase_keys(old_key, new_key, history, out,
                                       "vellumcrest_crypto_manager::rewrap_passphrase_history", "history");
}

// Symmetric keys: making, wrapping, encrypted buffers and key sharing.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/crypto/manager/vellumcrest_crypto_manager_key_calls.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"

#include <string>

using namespace vc::key_calls;

namespace {

using manager = vellumcrest_crypto_manager;

// Wrapped keys are AES key wraps of the key under the wrapping key, made by the
// library in the one context both keys live in.
void wrap_key(ZHandle context, std::int32_t curve_index, ZHandle wrapping, ZHandle key, ClearBuffer& out,
              const char* function)
{
    // The library reports the length of the key it wrapped. It must equal the curve's own length,
    // because unwrap_key later asks for exactly that length.
    std::uint32_t key_length = 0;
    query_then_fill(
        [&](std::uint8_t* bytes, std::uint32_t* length) {
            return Z_Wrap_Key(context, wrapping, key, bytes, length, &key_length);
        },
        out, function);
    if (key_length != manager::curve_table[curve_index].symmetric_key_length)
        FatalError(__FILE__, function, __LINE__);
}

// The library refuses bytes that do not open (damaged, truncated, another key)
// as "authentication"; any other failure is the program's own.
vc::Status unwrap_key(ZHandle context, std::int32_t curve_index, ZHandle unwrapping,
                      const ClearBuffer& wrapped, ZHandle& key, const char* function)
{
    // Empty input is refused before the library sees it, since below only an authentication
    // failure counts as a refusal and any other error would be fatal.
    if (wrapped.GetSize() == 0)
        return vc::refuse(function, "can't unwrap key: empty");
    const ZResult result = Z_Unwrap_Key(context, unwrapping, wrapped.GetData(), wrapped.GetSize(),
                                        manager::curve_table[curve_index].symmetric_key_length, &key);
    // The key handle is of use to the caller only when the status is ok. On this path no key was
    // opened, so there is nothing to destroy.
    if (result == Z_ERROR_AUTHENTICATION)
        return vc::refuse(function, "can't unwrap key: error " + std::to_string(result));
    check(result, function);
    return vc::Status::ok();
}

// For bare library keys that never became a record. A key already given to new_symmetric_key_data
// must not be passed here, because the record still refers to it.
void destroy_key(ZHandle context, ZHandle key, const char* function)
{
    check(Z_Destroy_Symmetric_Key(context, key), function);
}

// A library key destroyed when the scope ends.
class destroyed_at_exit
{
public:
    // Takes over a valid key handle. Create it only after the call that made the key has
    // succeeded, since the destructor destroys the handle unconditionally.
    destroyed_at_exit(ZHandle context, ZHandle key, const char* function)
        : context_(context), key_(key), function_(function)
    {}
    // A copy would destroy the same handle a second time.
    destroyed_at_exit(const destroyed_at_exit&) = delete;
    destroyed_at_exit& operator=(const destroyed_at_exit&) = delete;
    ~destroyed_at_exit() { destroy_key(context_, key_, function_); }

private:
    ZHandle context_;
    ZHandle key_;
    const char* function_;
};

// A shared key from another user that the library refuses, named by the
// library's result.
vc::Status refuse_library_result(const char* function, ZResult result)
{
    // The result code is all the caller gets as a reason; unlike check, this lets the process go
    // on.
    return vc::refuse(function, "error " + std::to_string(result));
}

} // namespace

// Makes a random key in the parent's context, with the length set by the parent's curve. The new
// record keeps the parent, through which the other operations find the context again.
void vellumcrest_crypto_manager::make_symmetric_key(const reference<asymmetric_key_data>& parent,
                                                    reference<symmetric_key_data>& out)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::make_symmetric_key";
    CriticalSectionLock hold(&lock_);
    const asymmetric_key_data* pair = check_reference(parent, kFunction);
    ZHandle key = Z_INVALID_HANDLE;
    check(Z_Generate_Symmetric_Key(pair->context, curve_table[pair->curve_index].symmetric_key_length, &key),
          kFunction);
    out = reference<symmetric_key_data>(new_symmetric_key_data(parent, key), this, session_id_);
}

// The new key gets the sibling's parent and so lives in the same context, which is what allows
// either of the two to wrap the other.
void vellumcrest_crypto_manager::make_symmetric_key(const reference<symmetric_key_data>& sibling,
                                                    reference<symmetric_key_data>& out)
{
    CriticalSectionLock hold(&lock_);
    const reference<asymmetric_key_data> parent =
        check_reference(sibling, "vellumcrest_crypto_manager::make_symmetric_key")->parent;
    make_symmetric_key(parent, out);
}

// Writes the key, wrapped under the wrapping key, to out; decrypt_symmetric_key_with_symmetric_key
// reverses it with the same wrapping key.
void vellumcrest_crypto_manager::encrypt_symmetric_key_with_symmetric_key(
    const reference<symmetric_key_data>& wrapping, const reference<symmetric_key_data>& key, ClearBuffer& out)
{
    static constexpr const char* kFunction =
        "vellumcrest_crypto_manager::encrypt_symmetric_key_with_symmetric_key";
    CriticalSectionLock hold(&lock_);
    const symmetric_key_data* w = check_reference(wrapping, kFunction);
    const symmetric_key_data* k = check_reference(key, kFunction);
    const asymmetric_key_data* parent = w->parent.get_data();
    // One library call receives both handles together with a single context, so keys from
    // different contexts can never be combined. Mixing them is a mistake in the calling code,
    // hence fatal.
    if (parent->context != k->parent.get_data()->context)
        VC_FATAL(kFunction);
    wrap_key(parent->context, parent->curve_index, w->key, k->key, out, kFunction);
}

// Opens a wrapped key into a record with the same parent as the unwrapping key. The expected
// length comes from that parent's curve, and a refusal leaves out untouched.
vc::Status vellumcrest_crypto_manager::decrypt_symmetric_key_with_symmetric_key(
    const ClearBuffer& wrapped, const reference<symmetric_key_data>& unwrapping,
    reference<symmetric_key_data>& out)
{
    static constexpr const char* kFunction =
        "vellumcrest_crypto_manager::decrypt_symmetric_key_with_symmetric_key";
    CriticalSectionLock hold(&lock_);
    const symmetric_key_data* u = check_reference(unwrapping, kFunction);
    const asymmetric_key_data* parent = u->parent.get_data();
    ZHandle key = Z_INVALID_HANDLE;
    if (vc::Status status = unwrap_key(parent->context, parent->curve_index, u->key, wrapped, key, kFunction);
        !status)
        return status;
    out = reference<symmetric_key_data>(new_symmetric_key_data(u->parent, key), this, session_id_);
    return vc::Status::ok();
}

// Moves a wrapped key from the old key to the new wrapping key without ever making a record for
// it. The bytes to change over may come from storage, so failing to open them is a status, while
// keys from two contexts are fatal.
vc::Status vellumcrest_crypto_manager::reencrypt_symmetric_key_with_symmetric_key(
    const reference<symmetric_key_data>& wrapping, const reference<symmetric_key_data>& old_key,
    const ClearBuffer& wrapped, ClearBuffer& out)
{
    static constexpr const char* kFunction =
        "vellumcrest_crypto_manager::reencrypt_symmetric_key_with_symmetric_key";
    CriticalSectionLock hold(&lock_);
    const symmetric_key_data* w = check_reference(wrapping, kFunction);
    const symmetric_key_data* u = check_reference(old_key, kFunction);
    const asymmetric_key_data* parent = w->parent.get_data();
    if (parent->context != u->parent.get_data()->context)
        VC_FATAL(kFunction);
    ZHandle temporary = Z_INVALID_HANDLE;
    // The length expected on opening comes from the old key's curve; the wrap below checks against
    // the curve of the new wrapping key.
    if (vc::Status status = unwrap_key(parent->context, u->parent.get_data()->curve_index, u->key, wrapped,
                                       temporary, kFunction);
        !status)
        return status;
    // The result is built in a local buffer, so out may be the very buffer that held the old
    // wrapping and keeps its content if the key does not open.
    ClearBuffer rewrapped;
    wrap_key(parent->context, parent->curve_index, w->key, temporary, rewrapped, kFunction);
    // The key exists only between the unwrap and this point. Returning earlier once it has been
    // opened would leave it behind in the library.
    destroy_key(parent->context, temporary, kFunction);
    out = rewrapped;
    return vc::Status::ok();
}

// The output is a package for decrypt_buffer_with_symmetric_key and needs the same key to open.
void vellumcrest_crypto_manager::encrypt_buffer_with_symmetric_key(const ClearBuffer& bytes,
                                                                   const reference<symmetric_key_data>& key,
                                                                   ClearBuffer& out)
{
    CriticalSectionLock hold(&lock_);
    wrap_package(key, true, true, 0, bytes.GetData(), bytes.GetSize(), out);
}

vc::Status vellumcrest_crypto_manager::decrypt_buffer_with_symmetric_key(
    const ClearBuffer& package, const reference<symmetric_key_data>& key, ClearBuffer& out)
{
    CriticalSectionLock hold(&lock_);
    // The plain block goes to out as it is, without a copy; out may be the
    // package itself, so it changes only once the package is read, and a
    // refusal leaves it as it was.
    std::uint8_t* block = nullptr;
    // Block and size have meaning only after unwrap_package returns ok; on a refusal they are not
    // looked at.
    std::uint32_t size = 0;
    if (vc::Status status = unwrap_package(key, 0, package.GetData(), package.GetSize(), block, size);
        !status)
        return status;
    out.Attach(size, block);
    return vc::Status::ok();
}

// Encrypts the bytes under a fresh key and wraps that key under the given one. Both outputs must
// be kept, as the package cannot be opened without wrapped_key. Since the fresh key shares the
// context of the given key, the wrap passes the context check.
void vellumcrest_crypto_manager::indirect_encrypt_buffer_with_symmetric_key(
    const reference<symmetric_key_data>& key, const ClearBuffer& bytes, ClearBuffer& wrapped_key,
    ClearBuffer& package)
{
    CriticalSectionLock hold(&lock_);
    reference<symmetric_key_data> fresh;
    // A new inner key is made on every call, so wrapped_key and package belong together as a pair
    // and cannot be exchanged with those of another call.
    make_symmetric_key(key, fresh);
    encrypt_buffer_with_symmetric_key(bytes, fresh, package);
    encrypt_symmetric_key_with_symmetric_key(key, fresh, wrapped_key);
}

// Opens one pair made by indirect_encrypt_buffer_with_symmetric_key, as a batch of one.
vc::Status vellumcrest_crypto_manager::indirect_decrypt_buffer_with_symmetric_key(
    const reference<symmetric_key_data>& key, const ClearBuffer& wrapped_key, const ClearBuffer& package,
    ClearBuffer& out)
{
    package_to_open opening[1] = {{&package, &out, {}}};
    // Two things can be refused: the wrapped key, reported by the call itself, and the package,
    // reported in its own status. Both have to be looked at, or a damaged package would pass as
    // opened.
    if (vc::Status status = indirect_decrypt_buffers_with_symmetric_key(key, wrapped_key, opening); !status)
        return status;
    return opening[0].status;
}

// Opens several packages that were encrypted under one inner key, unwrapping that key just once.
// The returned status speaks only for the wrapped key; the outcome of each package is in its own
// status field.
vc::Status vellumcrest_crypto_manager::indirect_decrypt_buffers_with_symmetric_key(
    const reference<symmetric_key_data>& key, const ClearBuffer& wrapped_key,
    std::span<package_to_open> packages)
{
    // The inner key serves these packages only: it stays a bare library key,
    // destroyed on every way out, without a record and handles of its own.
    static constexpr const char* kUnwrapFunction =
        "vellumcrest_crypto_manager::decrypt_symmetric_key_with_symmetric_key";
    static constexpr const char* kFunction =
        "vellumcrest_crypto_manager::indirect_decrypt_buffers_with_symmetric_key";
    CriticalSectionLock hold(&lock_);
    // All pointers are checked before the key is opened, so a bad list ends the call before any
    // package has been touched.
    for (const package_to_open& opening : packages)
        if (opening.package == nullptr || opening.plain == nullptr)
            VC_FATAL(kFunction);
    const symmetric_key_data* u = check_reference(key, kUnwrapFunction);
    const asymmetric_key_data* parent = u->parent.get_data();
    ZHandle inner = Z_INVALID_HANDLE;
    // On this refusal the status fields of the packages are not written, so they say nothing about
    // the packages and the caller must stop at the returned status.
    if (vc::Status status =
            unwrap_key(parent->context, parent->curve_index, u->key, wrapped_key, inner, kUnwrapFunction);
        !status)
        return status;
    // Declared after the lock, so it is destroyed before the lock is released and the key goes
    // away while lock_ is still held.
    const destroyed_at_exit inner_key(parent->context, inner, kFunction);
    // One refused package does not stop the others. If the second of three is damaged, the first
    // and third are still opened and the call returns ok.
    for (package_to_open& opening : packages) {
        std::uint8_t* block = nullptr;
        std::uint32_t size = 0;
        opening.status = unwrap_package(*parent, inner, 0, opening.package->GetData(),
                                        opening.package->GetSize(), block, size);
        // The buffer of a refused package keeps its earlier content, so its status must be read
        // before the buffer is used.
        if (opening.status)
            opening.plain->Attach(size, block);
    }
    return vc::Status::ok();
}

// Shares one key with a list of recipients, all or nothing. The results stand in the order of the
// recipients, and an empty list gives an empty result.
vc::Status vellumcrest_crypto_manager::share_symmetric_key(const reference<symmetric_key_data>& key,
                                                           const std::vector<ClearBuffer>& recipients,
                                                           std::vector<shared_key>& out)
{
    CriticalSectionLock hold(&lock_);
    // The output must come in empty. Old entries are treated as a caller's mistake and not
    // silently replaced.
    if (!out.empty())
        VC_FATAL("vellumcrest_crypto_manager::share_symmetric_key");
    // Results are collected aside first. If the second of three recipients is refused, the third
    // is not tried, the first result is dropped and out stays empty.
    std::vector<shared_key> made(recipients.size());
    for (std::size_t i = 0; i < recipients.size(); ++i)
        if (vc::Status status = share_symmetric_key(key, recipients[i], made[i]); !status)
            return status;
    out = std::move(made);
    return vc::Status::ok();
}

// Wraps the key under a key agreed between a new one-time pair and the recipient's public value. A
// public value the library will not accept is a refusal and leaves out unchanged; other failures
// are fatal.
vc::Status vellumcrest_crypto_manager::share_symmetric_key(const reference<symmetric_key_data>& key,
                                                           const ClearBuffer& recipient, shared_key& out)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::share_symmetric_key";
    CriticalSectionLock hold(&lock_);
    const symmetric_key_data* shared = check_reference(key, kFunction);
    const asymmetric_key_data* parent = shared->parent.get_data();
    const ZHandle context = parent->context;
    const std::uint32_t key_length = curve_table[parent->curve_index].symmetric_key_length;
    if (recipient.GetSize() == 0)
        return vc::refuse(kFunction, "invalid public value");

    // A one-time key pair for this one sharing: its public value travels with
    // the wrapped key so that only the recipient's private key can agree on
    // the same wrapping key.
    ZHandle one_time = Z_INVALID_HANDLE;
    ClearBuffer one_time_public;
    // The same call serves as size query and as generator, so the handle to use is the one left in
    // one_time after both calls have run.
    query_then_fill(
        [&](std::uint8_t* bytes, std::uint32_t* length) {
            return Z_Generate_Key_Pair(context, &one_time, bytes, length);
        },
        one_time_public, kFunction);
    ZHandle agreed = Z_INVALID_HANDLE;
    const ZResult result = Z_Agree_Key(context, 1, 0, recipient.GetData(), recipient.GetSize(), one_time,
                                       nullptr, 0, key_length, &agreed);
    // The public value is outside data, so this result is expected to occur. The one-time key
    // already exists by now and has to be destroyed before leaving.
    if (result == Z_ERROR_INVALID_PUBLIC_VALUE) {
        destroy_key(context, one_time, kFunction);
        return vc::refuse(kFunction, "invalid public value");
    }
    check(result, kFunction);
    ClearBuffer wrapped;
    // The shared key and the agreed key live in the same context, the one of the shared key's
    // parent, as wrap_key requires.
    wrap_key(context, parent->curve_index, agreed, shared->key, wrapped, kFunction);
    destroy_key(context, agreed, kFunction);
    destroy_key(context, one_time, kFunction);
    // Both parts are stored together at the very end, so out never holds the public value of one
    // sharing with the wrapped key of another.
    out.one_time_public_value = one_time_public;
    out.wrapped_key = wrapped;
    return vc::Status::ok();
}

// The receiving half of share_symmetric_key: agrees on the same wrapping key from the own pair and
// the one-time public value, then opens the wrapped key with it. The received key becomes a child
// of the own pair, and out is set only on success.
vc::Status vellumcrest_crypto_manager::check_receive_shared_symmetric_key(
    const shared_key& shared, const reference<asymmetric_key_data>& own, const ClearBuffer& own_public,
    reference<symmetric_key_data>& out)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::check_receive_shared_symmetric_key";
    CriticalSectionLock hold(&lock_);
    const asymmetric_key_data* pair = check_reference(own, kFunction);
    const std::uint32_t key_length = curve_table[pair->curve_index].symmetric_key_length;
    // Every byte of a shared key comes from another user: no result of the
    // library on it may end the process.
    if (own_public.GetSize() == 0 || shared.one_time_public_value.GetSize() == 0 ||
        shared.wrapped_key.GetSize() == 0)
        return refuse_library_result(kFunction, Z_ERROR_BAD_ARGUMENT);
    ZHandle agreed = Z_INVALID_HANDLE;
    // The agreed key is requested with the length from the own pair's curve. The sender takes the
    // length from its own curve, so both sides have to be on the same one to reach the same key.
    const ZResult agree = Z_Agree_Key(pair->context, 0, 0, own_public.GetData(), own_public.GetSize(), 0,
                                      shared.one_time_public_value.GetData(),
                                      shared.one_time_public_value.GetSize(), key_length, &agreed);
    if (agree != Z_OK)
        return refuse_library_result(kFunction, agree);
    ZHandle key = Z_INVALID_HANDLE;
    const ZResult unwrap = Z_Unwrap_Key(pair->context, agreed, shared.wrapped_key.GetData(),
                                        shared.wrapped_key.GetSize(), key_length, &key);
    // Destroyed before the result is examined, so the agreed key is gone on both the refused and
    // the successful path.
    destroy_key(pair->context, agreed, kFunction);
    if (unwrap != Z_OK)
        return refuse_library_result(kFunction, unwrap);
    out = reference<symmetric_key_data>(new_symmetric_key_data(own, key), this, session_id_);
    return vc::Status::ok();
}

vc::Status vellumcrest_crypto_manager::receive_shared_symmetric_key(const shared_key& shared,
                                                                    const reference<asymmetric_key_data>& own,
                                                                    const ClearBuffer& own_public,
                                                                    reference<symmetric_key_data>& out)
{
    return check_receive_shared_symmetric_key(shared, own, own_public, out);
}

// Receives a shared key and gives it back wrapped under one of the own keys, without handing the
// opened key to the caller.
vc::Status vellumcrest_crypto_manager::receive_shared_symmetric_key(
    const ClearBuffer& own_public, const shared_key& shared, const reference<asymmetric_key_data>& own,
    const reference<symmetric_key_data>& wrapping, ClearBuffer& out)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::receive_shared_symmetric_key";
    CriticalSectionLock hold(&lock_);
    const asymmetric_key_data* pair = check_reference(own, kFunction);
    // The received key will live in the pair's context, so the wrapping key must be there too.
    // Checking it first keeps a caller's mistake from showing up only after a shared key has been
    // opened.
    if (check_reference(wrapping, kFunction)->parent.get_data()->context != pair->context)
        VC_FATAL(kFunction);
    reference<symmetric_key_data> received;
    // Whatever is wrong with the sender's bytes comes back as a status here, with out unchanged.
    if (vc::Status status = check_receive_shared_symmetric_key(shared, own, own_public, received); !status)
        return status;
    encrypt_symmetric_key_with_symmetric_key(wrapping, received, out);
    return vc::Status::ok();
}

/*
 * Hands out numeric handles for contexts and for the keys and states inside them, and derives the
 * working subkeys of symmetric keys. A caller takes a LibraryLock or ContextLock, resolves handles
 * through find_context and find_object, and uses the returned pointers while the lock is held; the
 * table functions take no lock of their own. Subkeys are cached in the SymmetricKey on first use.
 * shut_down empties the tables, or marks the library abandoned for good when the lock cannot be
 * had.
 */
#include "platform/zelt/zelt_library.h"

#include <atomic>
#include <chrono>

namespace vc::platform::zelt {

namespace {

struct Entry
{
    ZHandle context;
    Object object;
};

struct Library
{
    std::timed_mutex mutex;
    // Set by shut_down when it gives up, and never cleared. Atomic because it is read without the
    // mutex, which may be stuck at that moment.
    std::atomic<bool> abandoned{false};
    std::unordered_map<ZHandle, ContextData> contexts;
    std::unordered_map<ZHandle, Entry> objects;
    ZHandle next_handle = 1;
};

// Never destroyed: Z_Shutdown may run from exit paths after static
// destructors, and OpenSSL objects must not outlive OpenSSL's own cleanup.
Library& library()
{
    static Library* const instance = new Library;
    return *instance;
}

// Contexts and objects draw from one number space, so a handle is checked against both tables. The
// counter goes from Z_INVALID_HANDLE - 1 back to 1, which keeps the invalid value from being
// issued, and after a wrap the loop steps over numbers still in use.
ZHandle new_handle(Library& lib)
{
    for (;;) {
        const ZHandle handle = lib.next_handle;
        lib.next_handle = handle >= Z_INVALID_HANDLE - 1 ? 1 : handle + 1;
        if (!lib.contexts.contains(handle) && !lib.objects.contains(handle))
            return handle;
    }
}

constexpr char aes_label[] = "Z aes-ctr key";
constexpr char hmac_label[] = "Z hmac key";
constexpr char wrap_label[] = "Z key wrap key";

} // namespace

LibraryLock::LibraryLock()
{
    // An abandoned library's lock may be held for good by a stuck thread.
    if (library().abandoned.load())
        return;
    lock_ = std::unique_lock(library().mutex);
    // Read again, because shut_down may have given up while this thread waited for the mutex; the
    // lock is then held but ok() stays false.
    ok_ = !library().abandoned.load();
}

ContextLock::ContextLock(ZHandle context)
{
    if (!ok())
        return;
    data_ = find_context(context);
    result_ = data_ == nullptr ? Z_ERROR_BAD_HANDLE : Z_OK;
}

ZResult check_context(ZHandle context)
{
    return ContextLock(context).result();
}

ZResult context_curve(ZHandle context, const Curve*& curve)
{
    ContextLock lock(context);
    if (lock.result() != Z_OK)
        return lock.result();
    if (lock.data()->curve == nullptr)
        return Z_ERROR_STATE;
    curve = lock.data()->curve;
    return Z_OK;
}

ContextData* find_context(ZHandle context)
{
    auto& lib = library();
    const auto it = lib.contexts.find(context);
    return it == lib.contexts.end() ? nullptr : &it->second;
}

ZHandle add_context(ContextData data)
{
    auto& lib = library();
    const ZHandle handle = new_handle(lib);
    lib.contexts.emplace(handle, std::move(data));
    return handle;
}

void remove_context(ZHandle context)
{
    auto& lib = library();
    if (lib.contexts.erase(context) == 0)
        return;
    // Contexts close seldom (at the end of a session), while objects come and
    // go with every key and package: the objects are not listed per context
    // but looked for here.
    std::erase_if(lib.objects, [context](const auto& entry) { return entry.second.context == context; });
}

Object* find_object(ZHandle context, ZHandle handle)
{
    auto& lib = library();
    const auto it = lib.objects.find(handle);
    if (it == lib.objects.end() || it->second.context != context)
        return nullptr;
    // Points into the map node: other insertions leave it valid, erasing this object or its
    // context does not.
    return &it->second.object;
}

ZHandle add_object(ZHandle context, Object object)
{
    auto& lib = library();
    // An object stored under a closed context would be missed by remove_context, which stops early
    // when the context is gone.
    if (find_context(context) == nullptr)
        return Z_INVALID_HANDLE;
    const ZHandle handle = new_handle(lib);
    lib.objects.emplace(handle, Entry{context, std::move(object)});
    return handle;
}

ZResult add_object(ZHandle context, Object object, ZHandle* handle)
{
    const ZHandle added = add_object(context, std::move(object));
    if (added == Z_INVALID_HANDLE)
        return Z_ERROR_BAD_HANDLE;
    *handle = added;
    return Z_OK;
}

void remove_object(ZHandle context, ZHandle handle)
{
    auto& lib = library();
    const auto it = lib.objects.find(handle);
    if (it != lib.objects.end() && it->second.context == context)
        lib.objects.erase(it);
}

bool shut_down()
{
    auto& lib = library();
    std::unique_lock lock(lib.mutex, std::defer_lock);
    // The fatal path must never hang on a thread that is stuck inside the
    // library: wait briefly, then give up and refuse every later call.
    if (!lock.try_lock_for(std::chrono::milliseconds(100))) {
        lib.abandoned.store(true);
        // The tables may be half-changed by that thread; only the key bytes,
        // listed apart from them, can be reached safely.
        zero_all_secrets(100);
        return false;
    }
    // abandoned stays false on this path, so later calls find empty tables rather than a refused
    // library.
    lib.objects.clear();
    lib.contexts.clear();
    return true;
}

bool valid_key_length(std::uint32_t length)
{
    return length == 32 || length == 64 || length == 128;
}

void make_symmetric_key(SecretBytes bytes, std::uint8_t share_number, std::uint8_t threshold,
                        SymmetricKey& key)
{
    key.bytes = std::move(bytes);
    key.share_number = share_number;
    key.threshold = threshold;
    // Everything derived from the former bytes must go: cipher_subkeys and wrap_block take a
    // non-empty subkey as already made and would go on using the old one.
    key.aes_key.clear();
    key.hmac_key.clear();
    key.wrap_key.clear();
    for (std::unique_ptr<Sha2Hmac>& keyed : key.keyed_hmacs)
        keyed.reset();
    key.hmac_made = {};
    key.wrap_encrypt_block.reset();
    key.wrap_decrypt_block.reset();
}

bool cipher_subkeys(SymmetricKey& key)
{
    if (!key.aes_key.empty())
        return true;
    // Key length picks the AES variant: 32 bytes give AES-128, 64 give AES-192, 128 give AES-256.
    const std::size_t aes_length = key.bytes.size() >= 128 ? 32 : key.bytes.size() >= 64 ? 24 : 16;
    SecretBytes aes_key(aes_length);
    SecretBytes hmac_key(key.bytes.size());
    // Both expand one PRK: the HMAC is keyed once for the two.
    Sha2Hmac keyed;
    if (!keyed.key(sha512_digest(), key.bytes.view()) ||
        !hkdf_expand_keyed(keyed, as_bytes(aes_label), aes_key.data(), aes_key.size()) ||
        !hkdf_expand_keyed(keyed, as_bytes(hmac_label), hmac_key.data(), hmac_key.size()))
        return false;
    // Stored only after both expansions worked, so a non-empty aes_key implies that hmac_key is
    // there too, which the early return relies on.
    key.aes_key = std::move(aes_key);
    key.hmac_key = std::move(hmac_key);
    return true;
}

EVP_CIPHER_CTX* wrap_block(SymmetricKey& key, bool encrypt)
{
    if (key.wrap_key.empty()) {
        SecretBytes wrap_key(32);
        Sha2Hmac keyed;
        if (!keyed.key(sha512_digest(), key.bytes.view()) ||
            !hkdf_expand_keyed(keyed, as_bytes(wrap_label), wrap_key.data(), wrap_key.size()))
            return nullptr;
        key.wrap_key = std::move(wrap_key);
    }
    CipherCtxPtr& block = encrypt ? key.wrap_encrypt_block : key.wrap_decrypt_block;
    if (!block)
        block = new_aes_block_state(key.wrap_key.view(), encrypt);
    return block.get();
}

SecretBytes key_payload(const SymmetricKey& key)
{
    SecretBytes payload(4 + key.bytes.size());
    // Header of four bytes: kind (2 for a share, 1 for a key), share number, threshold and a zero
    // that key_from_payload insists on.
    payload[0] = key.is_share() ? 2 : 1;
    payload[1] = key.share_number;
    payload[2] = key.threshold;
    payload[3] = 0;
    for (std::size_t i = 0; i < key.bytes.size(); ++i)
        payload[4 + i] = key.bytes[i];
    return payload;
}

std::size_t wrapped_length(std::size_t key_length)
{
    // Eight bytes of wrap header plus the payload rounded up to whole semiblocks: a 32-byte key
    // has a 36-byte payload, padded to 40, so 48 in all, the size aes_key_wrap produces.
    return 8 + (4 + key_length + 7) / 8 * 8;
}

ZResult key_from_payload(ByteView payload, std::uint32_t expected_length, SymmetricKey& key)
{
    if (payload.size() != 4 + static_cast<std::size_t>(expected_length) || payload[3] != 0)
        return Z_ERROR_AUTHENTICATION;
    const std::uint8_t kind = payload[0];
    const std::uint8_t number = payload[1];
    const std::uint8_t threshold = payload[2];
    const bool plain_key = kind == 1 && number == 0 && threshold == 0;
    // Kind and numbers must agree: is_share() looks only at the share number, so a share numbered
    // 0 would pass for a plain key.
    const bool share = kind == 2 && number != 0 && threshold != 0;
    if (!plain_key && !share)
        return Z_ERROR_AUTHENTICATION;
    SecretBytes bytes(ByteView(payload.data() + 4, expected_length));
    make_symmetric_key(std::move(bytes), number, threshold, key);
    return Z_OK;
}

ZResult check_output(const void* output, std::uint32_t* length, std::size_t needed)
{
    if (length == nullptr)
        return Z_ERROR_BAD_ARGUMENT;
    // A null output serves as a size query. When there is room, *length is left unchanged at the
    // caller's capacity.
    if (output == nullptr || *length < needed) {
        *length = static_cast<std::uint32_t>(needed);
        return Z_ERROR_OUTPUT_SIZE;
    }
    return Z_OK;
}

} // namespace vc::platform::zelt

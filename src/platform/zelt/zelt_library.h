#pragma once
// The handle tables of the Z library: contexts and the keys and states that
// live in them, behind one process-wide lock. Every Z_* function takes the lock
// through LibraryLock, looks its handles up here and lets go of the lock before
// slow public-key work.
#include "platform/zelt/z_crypto.h"
#include "platform/zelt/zelt_curves.h"
#include "platform/zelt/zelt_primitives.h"
#include "platform/zelt/zelt_sha2_hmac.h"

#include <array>
#include <mutex>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace vc::platform::zelt {

// A key pair made with Z_Generate_Key_Pair.
struct KeyPair
{
    const Curve* curve = nullptr;
    PkeyPtr key;
    Bytes public_value;
};

// A symmetric key or a secret share, with its per-algorithm subkeys.
struct SymmetricKey
{
    SecretBytes bytes;
    std::uint8_t share_number = 0; // 0 for a key
    std::uint8_t threshold = 0;    // 0 for a key
    // The subkeys, empty until first used (cipher_subkeys, wrap_block): most
    // keys serve one purpose, and a key that only opens other keys never needs
    // its AES and HMAC subkeys.
    SecretBytes aes_key;
    SecretBytes hmac_key;
    SecretBytes wrap_key;
    // An HMAC state keyed with hmac_key, per hash id of the library (4, 8, 3),
    // kept from the second use on: a key that tags many packages (the
    // transport's) pads its key once, while most keys make one HMAC and
    // keep nothing.
    std::array<std::unique_ptr<Sha2Hmac>, 3> keyed_hmacs;
    std::array<bool, 3> hmac_made{};
    // AES block states of wrap_key for wrapping (encrypting) and unwrapping,
    // made on first use: a key that opens many others sets its key schedule up
    // once.
    CipherCtxPtr wrap_encrypt_block;
    CipherCtxPtr wrap_decrypt_block;
    bool is_share() const { return share_number != 0; }
    static std::size_t hmac_slot(std::uint32_t hash_id) { return hash_id == 4 ? 0 : hash_id == 8 ? 1 : 2; }
};

struct AesState
{
    CipherCtxPtr cipher;
    bool encrypt = true;
};

enum class HashKind { sha1, k283, k409, k571 };

struct HashState
{
    HashKind kind = HashKind::sha1;
    MdCtxPtr md;
};

struct HmacState
{
    // Apart from the handle table's entry, which stays small for every kind.
    std::unique_ptr<Sha2Hmac> mac;
    std::size_t size = 0;
};

using Object = std::variant<KeyPair, SymmetricKey, AesState, HashState, HmacState>;

struct ContextData
{
    Bytes limits;
    std::vector<std::string> library_paths;
    const Curve* curve = nullptr;
    // The context's own key pair (key form of Z_Load_Context).
    PkeyPtr own_key;
    Bytes own_public;
    Bytes own_block;
};

// Holds the library lock for its lifetime; ok() is false once the library was
// shut down while another thread held the lock.
class LibraryLock
{
public:
    LibraryLock();
    bool ok() const { return ok_; }
    void unlock() { lock_.unlock(); }
    void relock() { lock_.lock(); }

private:
    std::unique_lock<std::timed_mutex> lock_;
    bool ok_ = false;
};

// The library lock together with the context a call names. result() is
// Z_ERROR_STATE once the library is shut down, Z_ERROR_BAD_HANDLE for a
// context that is not open, otherwise Z_OK and data() is that context.
class ContextLock : public LibraryLock
{
public:
    explicit ContextLock(ZHandle context);
    ZResult result() const { return result_; }
    ContextData* data() const { return data_; }

private:
    ContextData* data_ = nullptr;
    ZResult result_ = Z_ERROR_STATE;
};

// Z_OK when context is open; holds the lock only while it looks.
ZResult check_context(ZHandle context);
// The curve bound to an open context, read under the lock; Z_ERROR_STATE when
// no curve is bound yet.
ZResult context_curve(ZHandle context, const Curve*& curve);

// The tables. Call only while holding a LibraryLock.
ContextData* find_context(ZHandle context);
ZHandle add_context(ContextData data);
void remove_context(ZHandle context);

Object* find_object(ZHandle context, ZHandle handle);
template <class T> T* find(ZHandle context, ZHandle handle)
{
    Object* object = find_object(context, handle);
    return object == nullptr ? nullptr : std::get_if<T>(object);
}
// Adds an object to a live context; returns Z_INVALID_HANDLE when the context
// is gone.
ZHandle add_object(ZHandle context, Object object);
// The same, storing the new handle in *handle; Z_ERROR_BAD_HANDLE when the
// context is gone.
ZResult add_object(ZHandle context, Object object, ZHandle* handle);
void remove_object(ZHandle context, ZHandle handle);

// Zeroes and frees everything; false when the lock could not be had in time.
bool shut_down();

// --- Helpers shared by the Z_* functions ------------------------------------

// Symmetric key lengths of the library: 32, 64, 128.
bool valid_key_length(std::uint32_t length);
// A key or share of these bytes, its subkeys still to be expanded.
void make_symmetric_key(SecretBytes bytes, std::uint8_t share_number, std::uint8_t threshold,
                        SymmetricKey& key);
// Expands the key's AES and HMAC subkeys, together, on their first use;
// false when OpenSSL fails.
bool cipher_subkeys(SymmetricKey& key);
// The AES block state of the key's wrap subkey for one direction, expanded
// and set up on first use; null when OpenSSL fails.
EVP_CIPHER_CTX* wrap_block(SymmetricKey& key, bool encrypt);
// The key payload of wrapped keys and encrypted secrets.
SecretBytes key_payload(const SymmetricKey& key);
std::size_t wrapped_length(std::size_t key_length);
// Z_OK, or Z_ERROR_AUTHENTICATION for a payload that is not a key of
// expected_length bytes.
ZResult key_from_payload(ByteView payload, std::uint32_t expected_length, SymmetricKey& key);

// The output protocol: Z_OK when output has room for needed bytes; otherwise
// sets *length to needed and answers Z_ERROR_OUTPUT_SIZE.
ZResult check_output(const void* output, std::uint32_t* length, std::size_t needed);

} // namespace vc::platform::zelt

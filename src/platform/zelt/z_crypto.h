#pragma once
// The Z crypto library: every cryptographic operation of the program, behind
// opaque 32-bit handles. Built over OpenSSL 3's EVP interfaces. Only the crypto
// manager calls it (and the fatal-error path calls Z_Shutdown).
//
// ---------------------------------------------------------------------------
// Conventions
// ---------------------------------------------------------------------------
// * Every function returns a ZResult: Z_OK (0) on success, a negative code
//   otherwise (see the list below).
// * Variable-length outputs use two calls: a null output with *length 0
//   answers Z_ERROR_OUTPUT_SIZE and sets *length; a second call with a buffer
//   of at least that size writes it and sets *length to the bytes written. An
//   output that is null or too small always answers Z_ERROR_OUTPUT_SIZE with
//   the size set, and never changes any state (hash, HMAC, AES and signing
//   states stay exactly as they were). Every output of this library has a
//   fixed length for given inputs (per curve, key length or input length), so
//   the second call writes exactly the length the first one reported.
// * Handles are opaque 32-bit values. Contexts, keys and AES, hash and HMAC
//   states share one numbering; Z_INVALID_HANDLE (0x7FFFFFFF) and 0 never name
//   a live object. Keys and states belong to the context that made them and
//   are refused (Z_ERROR_BAD_HANDLE) when given with another context.
// * The library is thread-safe. Slow public-key work (signing, verifying, key
//   agreement, key generation) runs outside the library's lock.
//
// ---------------------------------------------------------------------------
// Curves (curve index, name, OpenSSL group, sizes in bytes)
// ---------------------------------------------------------------------------
//   index name  group      field order public signature protected block
//   0     K283  sect283k1  36    36    73     72        173
//   1     K409  sect409k1  52    51    105    102       220
//   2     K571  sect571k1  72    72    145    144       281
// Symmetric key lengths of the callers: 32, 64, 128 bytes for curve 0, 1, 2.
// Hash ids: 4 SHA-256, 8 SHA-384, 3 SHA-512 (digests 32, 48, 64 bytes).
//
// ---------------------------------------------------------------------------
// Formats (all fixed; integers are single bytes)
// ---------------------------------------------------------------------------
// Public value: the uncompressed point, 0x04 || X || Y, each coordinate
//   big-endian and padded to the field size. A value of another length, with
//   another first byte or off the curve is not a public value of that curve.
//
// Signature (Z_Sign, Z_Verify): ECDSA over the caller's digest, r || s, each
//   big-endian and padded to the order size.
//
// Protected private-key block (Z_Export_Private_Key, Z_Rewrap_Private_Key,
//   Z_Load_Context key form), 64 + order + public bytes:
//     0   1   format, Z_PROTECTED_KEY_FORMAT (85)
//     1   1   curve index
//     2   1   hash id of the key derivation (4, 8 or 3)
//     3   1   salt length, Z_PROTECTED_KEY_SALT_LENGTH (32)
//     4   32  salt, random
//     36  12  nonce, random
//     48  n   AES-256-GCM encryption of: private scalar (order size,
//             big-endian) || public value
//     48+n 16 GCM tag
//   The AES key is HKDF (hash of the hash id, input = the pass phrase,
//   salt = the salt, info = "Z protected private key" || identity text), 32
//   bytes. Bytes 0 to 3 are the additional authenticated data. A wrong pass
//   phrase, a wrong identity text or any changed byte fails the tag.
//
// Curve parameter block (Z_Load_Context curve form): the OpenSSL group name of
//   the curve in ASCII, then zero bytes up to the curve's block length
//   (Z_CURVE_BLOCK_LENGTH: 154, 202, 266). It must name the same curve as the
//   curve name text.
//
// Limits block (Z_Open_Context): 11 little-endian 32-bit words (44 bytes).
//   Kept with the context; the library enforces no limit (a limit reached would
//   only turn a normal operation into a failure of the caller).
//
// Interface check value (Z_Open_Context): 20 bytes, Z_INTERFACE_CHECK, the
//   SHA-1 of "Vellumcrest Z library interface 1". A caller built against
//   another interface is refused.
//
// Symmetric keys: L random (or derived) bytes, L = 32, 64 or 128. Each key
//   carries subkeys made with HKDF-Expand (SHA-512, key = the key bytes):
//     "Z aes-ctr key"  AES key: 16, 24, 32 bytes for L = 32, 64, 128
//                      (AES-128, AES-192, AES-256)
//     "Z hmac key"     HMAC key, L bytes
//     "Z key wrap key" 32-byte AES-256 key-wrap key
//   so the same key never serves two algorithms.
//
// Key payload (inside wrapped keys and encrypted secrets), 4 + L bytes:
//     0 1 kind: 1 key, 2 secret share
//     1 1 share number (1 to 255; 0 for a key)
//     2 1 threshold (1 to 255; 0 for a key)
//     3 1 zero
//     4 L key bytes (a share's bytes are as long as its secret)
//
// Wrapped key (Z_Wrap_Key, Z_Unwrap_Key): AES key wrap with padding (RFC 5649)
//   of the key payload under the wrapping key's key-wrap subkey:
//   8 + (4 + L rounded up to 8) bytes: 48, 80, 144 for L = 32, 64, 128.
//
// Key agreement (Z_Agree_Key): cofactor ECDH between one private key and one
//   validated public value (on the curve, not the point at infinity); the
//   shared x coordinate (field size) goes through HKDF (SHA-512, no salt,
//   info = "Z agreed key" || initiator public value || recipient public value)
//   to the requested key length. Both sides pass the same two public values.
//
// Encrypted secret (Z_Asymmetric_Encrypt_Secret), on the recipient's curve:
//     one-time public value (public size of the recipient's curve)
//     || RFC 5649 wrap of the key payload under the 32-byte key agreed between
//        the one-time key pair and the recipient (as Z_Agree_Key, with info
//        "Z encrypted secret" || one-time public value || recipient public).
//   K283 recipient and L = 32: 121 bytes.
//
// Derived key (Z_Derive_Key): HKDF (hash of the hash id, input = secret,
//   salt = salt, info = "Z derived key"), L bytes; deterministic.
//
// Secret shares (Z_Split_Secret, Z_Recover_Secret): Shamir sharing over
//   GF(2^8) (polynomial x^8 + x^4 + x^3 + x + 1), byte by byte, random
//   coefficients; share number x holds f(x) for x = 1 to n. Each share is a key
//   handle of the secret's length that carries its share number and threshold.
//
// ---------------------------------------------------------------------------
#include <cstdint>

typedef std::int32_t ZResult;
typedef std::uint32_t ZHandle;

inline constexpr ZResult Z_OK = 0;
// A failure inside the library or OpenSSL that the inputs do not explain.
inline constexpr ZResult Z_ERROR_FAILURE = -1;
// A null pointer, a wrong length, an unknown curve, hash id, mode or format.
inline constexpr ZResult Z_ERROR_BAD_ARGUMENT = -2;
// No live object of the expected kind with that handle in that context.
inline constexpr ZResult Z_ERROR_BAD_HANDLE = -3;
// Z_Verify only: the signature does not match, or the signature or public
// value is malformed.
inline constexpr ZResult Z_ERROR_INVALID_SIGNATURE = -4;
// A protected block, wrapped key or encrypted secret does not open (wrong key
// or pass phrase, damaged or truncated bytes).
inline constexpr ZResult Z_ERROR_AUTHENTICATION = -5;
// A public value that is not a valid point of the curve.
inline constexpr ZResult Z_ERROR_INVALID_PUBLIC_VALUE = -6;
// Shares that cannot rebuild a secret: fewer than the threshold, duplicate
// numbers, or shares that disagree on threshold or length.
inline constexpr ZResult Z_ERROR_SHARES = -7;
// The context is not in the state the call needs (no curve bound, curve
// already bound, no private key), or the library was shut down while busy.
inline constexpr ZResult Z_ERROR_STATE = -8;
// The output is missing or too small; the needed length has been set.
inline constexpr ZResult Z_ERROR_OUTPUT_SIZE = -21;

inline constexpr ZHandle Z_INVALID_HANDLE = 0x7FFFFFFF;

inline constexpr std::uint32_t Z_HASH_SHA256 = 4;
inline constexpr std::uint32_t Z_HASH_SHA384 = 8;
inline constexpr std::uint32_t Z_HASH_SHA512 = 3;

inline constexpr std::uint32_t Z_LIMITS_LENGTH = 44;
inline constexpr std::uint32_t Z_INTERFACE_CHECK_LENGTH = 20;
inline constexpr std::uint8_t Z_INTERFACE_CHECK[Z_INTERFACE_CHECK_LENGTH] = {
    0xcf, 0xdd, 0xc9, 0x90, 0xc5, 0xa9, 0x0e, 0xfd, 0x17, 0x1b,
    0xe3, 0xf2, 0xf3, 0x90, 0xb8, 0xc7, 0x1b, 0x13, 0x8d, 0x0e};
inline constexpr std::uint32_t Z_PROTECTED_KEY_FORMAT = 85;
inline constexpr std::uint32_t Z_PROTECTED_KEY_SALT_LENGTH = 32;
inline constexpr std::uint32_t Z_AES_MODE_CTR = 1;
inline constexpr std::uint32_t Z_AES_IV_LENGTH = 16;
inline constexpr std::uint32_t Z_CURVE_BLOCK_LENGTH[3] = {154, 202, 266};
inline constexpr std::uint32_t Z_MAX_SHARES = 255;

extern "C" {

// --- Contexts --------------------------------------------------------------

// A new, empty context. limits: Z_LIMITS_LENGTH bytes. library_paths: where
// the caller found the library (path_count texts of the given lengths; kept,
// never opened). With check_interface 1, check_value must be Z_INTERFACE_CHECK.
ZResult Z_Open_Context(const void* limits, std::uint32_t limits_length, const char* const* library_paths,
                       const std::uint32_t* path_lengths, std::uint32_t path_count,
                       std::uint32_t check_interface, const std::uint8_t* check_value,
                       std::uint32_t check_length, ZHandle* context);

// Ends the context with every key and state it holds (zeroed).
ZResult Z_Close_Context(ZHandle context);

// Zeroes and frees every context, key and state. Safe on the fatal path: it
// waits for the library lock only briefly (100 ms); when another thread holds
// it, the library is marked shut down (every later call answers Z_ERROR_STATE),
// the symmetric key bytes, subkeys and shares are zeroed in place (they are
// listed apart from the handle tables) and the tables are left to that thread;
// the answer is then Z_ERROR_STATE. When the lock was taken the library can be
// used again afterwards with new contexts.
ZResult Z_Shutdown();

// Binds a context once. Curve form: name is "K283", "K409" or "K571", text is
// not interpreted, block is the curve parameter block. Key form: name is the
// identity text (not a curve name), text is the pass phrase, block is a
// protected private-key block; the context then holds that key pair as its own
// (for Z_Sign, Z_Rewrap_Private_Key, Z_Asymmetric_Decrypt_Secret and the
// recipient side of Z_Agree_Key).
ZResult Z_Load_Context(ZHandle context, const char* name, std::uint32_t name_length, const void* text,
                       std::uint32_t text_length, const void* block, std::uint32_t block_length);

// --- Key pairs -------------------------------------------------------------

// A new key pair on the context's curve; the private key stays in the context
// under *private_key, the public value is written out.
ZResult Z_Generate_Key_Pair(ZHandle context, ZHandle* private_key, std::uint8_t* public_value,
                            std::uint32_t* public_length);

// The protected block of a private key (0 = the context's own key). format must
// be 85, hash_id 4, 8 or 3, both reserved words 0, salt_length 32.
ZResult Z_Export_Private_Key(ZHandle context, ZHandle private_key, std::uint32_t format,
                             std::uint32_t hash_id, std::uint32_t reserved1, std::uint32_t reserved2,
                             const char* identity, std::uint32_t identity_length, const void* passphrase,
                             std::uint32_t passphrase_length, std::uint32_t salt_length, std::uint8_t* block,
                             std::uint32_t* block_length);

// The context's own key (loaded in key form) protected under a new pass phrase.
// The old pass phrase must open the block the context was loaded from.
ZResult Z_Rewrap_Private_Key(ZHandle context, const char* identity, std::uint32_t identity_length,
                             const void* old_passphrase, std::uint32_t old_length, const void* new_passphrase,
                             std::uint32_t new_length, std::uint8_t* block, std::uint32_t* block_length);

// ECDSA signature of the digest with the context's own key.
ZResult Z_Sign(ZHandle context, const std::uint8_t* digest, std::uint32_t digest_length,
               std::uint8_t* signature, std::uint32_t* signature_length);

// Z_OK for a valid signature of the digest under the public value (context's
// curve); Z_ERROR_INVALID_SIGNATURE for any other signature or public value.
ZResult Z_Verify(ZHandle context, const std::uint8_t* public_value, std::uint32_t public_length,
                 const std::uint8_t* digest, std::uint32_t digest_length, const std::uint8_t* signature,
                 std::uint32_t signature_length);

// Key agreement into a new symmetric key of key_length bytes. recipient_public
// is the recipient's public value on both sides.
// initiator 1: private_key is a key pair made with Z_Generate_Key_Pair in this
//   context (its public value is the initiator's); initiator_public is unused.
// initiator 0: the context's own key pair is the recipient, so recipient_public
//   must be its own public value; private_key 0; initiator_public is the
//   initiator's public value.
ZResult Z_Agree_Key(ZHandle context, std::uint32_t initiator, std::uint32_t reserved,
                    const std::uint8_t* recipient_public, std::uint32_t recipient_length, ZHandle private_key,
                    const std::uint8_t* initiator_public, std::uint32_t initiator_length,
                    std::uint32_t key_length, ZHandle* key);

// A symmetric key for a public value (any of the three curves) and back (with
// the context's own key; key_length must match the secret's).
ZResult Z_Asymmetric_Encrypt_Secret(ZHandle context, ZHandle key, const std::uint8_t* public_value,
                                    std::uint32_t public_length, std::uint8_t* output,
                                    std::uint32_t* output_length, std::uint32_t* key_length);
ZResult Z_Asymmetric_Decrypt_Secret(ZHandle context, const std::uint8_t* input, std::uint32_t input_length,
                                    std::uint32_t key_length, ZHandle* key);

// --- Symmetric keys ----------------------------------------------------------

ZResult Z_Generate_Symmetric_Key(ZHandle context, std::uint32_t key_length, ZHandle* key);
// Ends any key handle of the context (symmetric keys, shares, key pairs made
// with Z_Generate_Key_Pair); the bytes are zeroed.
ZResult Z_Destroy_Symmetric_Key(ZHandle context, ZHandle key);
// key wrapped under wrapping_key (both of this context); *key_length gets the
// wrapped key's length.
ZResult Z_Wrap_Key(ZHandle context, ZHandle wrapping_key, ZHandle key, std::uint8_t* wrapped,
                   std::uint32_t* wrapped_length, std::uint32_t* key_length);
// key_length must equal the wrapped key's length.
ZResult Z_Unwrap_Key(ZHandle context, ZHandle unwrapping_key, const std::uint8_t* wrapped,
                     std::uint32_t wrapped_length, std::uint32_t key_length, ZHandle* key);
ZResult Z_Derive_Key(ZHandle context, const void* secret, std::uint32_t secret_length, const void* salt,
                     std::uint32_t salt_length, std::uint32_t key_length, std::uint32_t hash_id,
                     ZHandle* key);
// share_count shares (1 to 255) of which threshold (1 to share_count) rebuild
// the key; the size query reports share_count in *count.
ZResult Z_Split_Secret(ZHandle context, ZHandle key, std::uint32_t share_count, std::uint32_t threshold,
                       ZHandle* shares, std::uint32_t* count);
ZResult Z_Recover_Secret(ZHandle context, const ZHandle* shares, std::uint32_t count, ZHandle* key);

// --- AES (CTR mode; output exactly as long as input, any length) -------------

ZResult Z_AES_Encrypt_Init(ZHandle context, std::uint32_t mode, ZHandle key, const std::uint8_t* iv,
                           std::uint32_t iv_length, ZHandle* state);
ZResult Z_AES_Encrypt_Update(ZHandle context, ZHandle state, const std::uint8_t* input,
                             std::uint32_t input_length, std::uint8_t* output, std::uint32_t* output_length);
// Either End function ends any AES state, encrypting or decrypting.
ZResult Z_AES_Encrypt_End(ZHandle context, ZHandle state);
ZResult Z_AES_Decrypt_Init(ZHandle context, std::uint32_t mode, ZHandle key, const std::uint8_t* iv,
                           std::uint32_t iv_length, ZHandle* state);
ZResult Z_AES_Decrypt_Update(ZHandle context, ZHandle state, const std::uint8_t* input,
                             std::uint32_t input_length, std::uint8_t* output, std::uint32_t* output_length);
ZResult Z_AES_Decrypt_End(ZHandle context, ZHandle state);

// --- Hashes and HMAC (Final ends the state unless it is a size query) --------

ZResult Z_SHA1_Init(ZHandle context, ZHandle* state);
ZResult Z_SHA1_Update(ZHandle context, ZHandle state, const void* data, std::uint32_t length);
ZResult Z_SHA1_Final(ZHandle context, ZHandle state, std::uint8_t* digest, std::uint32_t* digest_length);

// The hash of each curve: K283 SHA-256, K409 SHA-384, K571 SHA-512. A state is
// only accepted by the functions of its own curve.
ZResult Z_Curve_Hash_Init_K283(ZHandle context, ZHandle* state);
ZResult Z_Curve_Hash_Update_K283(ZHandle context, ZHandle state, const void* data, std::uint32_t length);
ZResult Z_Curve_Hash_Final_K283(ZHandle context, ZHandle state, std::uint8_t* digest,
                                std::uint32_t* digest_length);
ZResult Z_Curve_Hash_Init_K409(ZHandle context, ZHandle* state);
ZResult Z_Curve_Hash_Update_K409(ZHandle context, ZHandle state, const void* data, std::uint32_t length);
ZResult Z_Curve_Hash_Final_K409(ZHandle context, ZHandle state, std::uint8_t* digest,
                                std::uint32_t* digest_length);
ZResult Z_Curve_Hash_Init_K571(ZHandle context, ZHandle* state);
ZResult Z_Curve_Hash_Update_K571(ZHandle context, ZHandle state, const void* data, std::uint32_t length);
ZResult Z_Curve_Hash_Final_K571(ZHandle context, ZHandle state, std::uint8_t* digest,
                                std::uint32_t* digest_length);

// Replaces the digest by its own hash, rounds times in a row (D = H(D)), with
// the hash of hash_id; digest_length must be that hash's digest size. The
// result equals rounds separate Init, Update, Final calls of the curve hash of
// that hash id, without a state handle per round. Runs outside the library
// lock, so a long run never holds up other callers.
ZResult Z_Curve_Hash_Repeat(ZHandle context, std::uint32_t hash_id, std::uint8_t* digest,
                            std::uint32_t digest_length, std::uint32_t rounds);

// HMAC with the key's HMAC subkey and the hash of hash_id.
ZResult Z_HMAC_Init(ZHandle context, ZHandle key, std::uint32_t hash_id, ZHandle* state);
ZResult Z_HMAC_Update(ZHandle context, ZHandle state, const void* data, std::uint32_t length);
ZResult Z_HMAC_Final(ZHandle context, ZHandle state, std::uint8_t* mac, std::uint32_t* mac_length);

// --- Random --------------------------------------------------------------------

// Mixes the bytes (their SHA-512) into OpenSSL's generator.
ZResult Z_Seed_Random(ZHandle context, const void* seed, std::uint32_t seed_length);
// ceil(bits / 8) random bytes; *count is the room on entry and the bytes
// written on return.
ZResult Z_Random_Bytes(ZHandle context, std::uint32_t bits, std::uint8_t* output, std::uint32_t* count);

} // extern "C"

/*
 * Provides the Blowfish-CBC, SHA-1 and HMAC-SHA1 operations on algorithms fetched once from a
 * private OpenSSL library context. ArchiveCryptoLibrary owns that context, its providers and the
 * algorithms; the cipher, hash and MAC objects borrow from it, so it must outlive them. Each of
 * them has to be keyed or initialised successfully before it takes data, and failures come back as
 * false. When the library is not ready, SetKey and Init fail.
 */
#include "ui/backup/archive/archive_crypto.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/provider.h>

namespace vc::backup {

ArchiveCryptoLibrary::ArchiveCryptoLibrary()
{
    context_ = OSSL_LIB_CTX_new();
    if (context_ == nullptr)
        return;
    legacy_ = OSSL_PROVIDER_load(context_, "legacy");
    // Loading a provider explicitly turns off OpenSSL's automatic fallback to the default one in
    // that context, so it has to be loaded by hand for SHA1 and HMAC.
    default_ = OSSL_PROVIDER_load(context_, "default");
    if (legacy_ == nullptr || default_ == nullptr)
        return;
    blowfish_ = EVP_CIPHER_fetch(context_, "BF-CBC", nullptr);
    sha1_ = EVP_MD_fetch(context_, "SHA1", nullptr);
    hmac_ = EVP_MAC_fetch(context_, "HMAC", nullptr);
}

// The tests follow the constructor's order, so the answer names the part that failed first and not
// the ones left null because of it.
const char* ArchiveCryptoLibrary::MissingPart() const
{
    if (context_ == nullptr)
        return "a library context";
    if (legacy_ == nullptr)
        return "the legacy provider (Blowfish)";
    if (default_ == nullptr)
        return "the default provider";
    if (blowfish_ == nullptr)
        return "the cipher BF-CBC";
    if (sha1_ == nullptr)
        return "the digest SHA1";
    if (hmac_ == nullptr)
        return "HMAC";
    return "";
}

// Teardown runs backwards: algorithms before the providers that implement them, and the context
// last.
ArchiveCryptoLibrary::~ArchiveCryptoLibrary()
{
    EVP_MAC_free(hmac_);
    EVP_MD_free(sha1_);
    EVP_CIPHER_free(blowfish_);
    if (default_ != nullptr)
        OSSL_PROVIDER_unload(default_);
    if (legacy_ != nullptr)
        OSSL_PROVIDER_unload(legacy_);
    OSSL_LIB_CTX_free(context_);
}

ArchiveBlowfishCbc::ArchiveBlowfishCbc(const ArchiveCryptoLibrary& library, bool encrypt)
    : library_(library), context_(EVP_CIPHER_CTX_new()), encrypt_(encrypt)
{}

ArchiveBlowfishCbc::~ArchiveBlowfishCbc()
{
    EVP_CIPHER_CTX_free(context_); // cleanses the key schedule
}

bool ArchiveBlowfishCbc::SetKey(const std::uint8_t key[16], const std::uint8_t iv[8])
{
    // Cleared first, so that after a failed call Run and Restart refuse to work instead of going
    // on with a half-set context.
    keyed_ = false;
    if (context_ == nullptr || !library_.IsReady())
        return false;
    unsigned int key_length = 16;
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_uint(OSSL_CIPHER_PARAM_KEYLEN, &key_length),
                                 OSSL_PARAM_construct_end()};
    // The first call picks the cipher and fixes the key length without a key; the second can then
    // take 16 key bytes. Padding is turned off because decryption would otherwise hold back the
    // last block, and Run expects as many bytes out as it put in.
    if (EVP_CipherInit_ex2(context_, library_.BlowfishCbc(), nullptr, nullptr, encrypt_ ? 1 : 0, params) !=
            1 ||
        EVP_CipherInit_ex2(context_, nullptr, key, iv, encrypt_ ? 1 : 0, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(context_, 0) != 1)
        return false;
    keyed_ = true;
    return true;
}

bool ArchiveBlowfishCbc::Restart(const std::uint8_t iv[8])
{
    // The null cipher and key keep the present ones, so only the chain starts afresh, without a
    // new key schedule.
    return keyed_ && EVP_CipherInit_ex2(context_, nullptr, nullptr, iv, encrypt_ ? 1 : 0, nullptr) == 1;
}

bool ArchiveBlowfishCbc::Run(const std::uint8_t* in, std::uint8_t* out, std::size_t length)
{
    if (!keyed_ || length % 8 != 0)
        return false;
    std::size_t done = 0;
    while (done < length) {
        // EVP_CipherUpdate takes an int length, so long input goes in pieces of at most 2^30
        // bytes. That is a multiple of 8, so no piece ends inside a block, and the chain carries
        // over in context_: 2^30 + 16 bytes run as 2^30 and then 16.
        const std::size_t piece = length - done > (1u << 30) ? (1u << 30) : length - done;
        int written = 0;
        if (EVP_CipherUpdate(context_, out + done, &written, in + done, static_cast<int>(piece)) != 1 ||
            static_cast<std::size_t>(written) != piece)
            return false;
        done += piece;
    }
    return true;
}

ArchiveSha1Context::ArchiveSha1Context(const ArchiveCryptoLibrary& library)
    : library_(library), context_(EVP_MD_CTX_new())
{}

ArchiveSha1Context::~ArchiveSha1Context()
{
    EVP_MD_CTX_free(context_);
}

// Update and Final do not test the context themselves, so they may be called only after this has
// returned true. Calling it again starts a new hash in the same context.
bool ArchiveSha1Context::Init()
{
    return context_ != nullptr && library_.IsReady() &&
           EVP_DigestInit_ex2(context_, library_.Sha1(), nullptr) == 1;
}

bool ArchiveSha1Context::Update(const void* data, std::size_t length)
{
    return EVP_DigestUpdate(context_, data, length) == 1;
}

bool ArchiveSha1Context::Final(std::uint8_t digest[kArchiveDigestSize])
{
    unsigned int length = 0;
    return EVP_DigestFinal_ex(context_, digest, &length) == 1 && length == kArchiveDigestSize;
}

bool ArchiveSha1(const ArchiveCryptoLibrary& library, const void* data, std::size_t length,
                 std::uint8_t digest[kArchiveDigestSize])
{
    ArchiveSha1Context context(library);
    return context.Init() && context.Update(data, length) && context.Final(digest);
}

// A library that is not ready leaves context_ null, which Init, Update and Final each check for.
ArchiveHmacSha1::ArchiveHmacSha1(const ArchiveCryptoLibrary& library)
    : context_(library.IsReady() ? EVP_MAC_CTX_new(library.Hmac()) : nullptr)
{}

ArchiveHmacSha1::~ArchiveHmacSha1()
{
    EVP_MAC_CTX_free(context_);
}

bool ArchiveHmacSha1::Init(const std::uint8_t* key, std::size_t key_length)
{
    if (context_ == nullptr)
        return false;
    // The parameter constructor wants a non-const char pointer, hence the local array; the length
    // 0 passed with it makes OpenSSL measure the string itself.
    char digest_name[] = "SHA1";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest_name, 0),
                                 OSSL_PARAM_construct_end()};
    return EVP_MAC_init(context_, key, key_length, params) == 1;
}

bool ArchiveHmacSha1::Update(const void* data, std::size_t length)
{
    return context_ != nullptr &&
           EVP_MAC_update(context_, static_cast<const unsigned char*>(data), length) == 1;
}

bool ArchiveHmacSha1::Final(std::uint8_t mac[kArchiveDigestSize])
{
    std::size_t length = 0;
    return context_ != nullptr && EVP_MAC_final(context_, mac, &length, kArchiveDigestSize) == 1 &&
           length == kArchiveDigestSize;
}

bool ArchiveHmac(const ArchiveCryptoLibrary& library, const std::uint8_t* key, std::size_t key_length,
                 const void* data, std::size_t length, std::uint8_t mac[kArchiveDigestSize])
{
    ArchiveHmacSha1 hmac(library);
    return hmac.Init(key, key_length) && hmac.Update(data, length) && hmac.Final(mac);
}

} // namespace vc::backup

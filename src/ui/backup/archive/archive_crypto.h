#pragma once
// The password archive writer's cryptography, from OpenSSL 3: Blowfish-CBC
// (16-byte keys, no padding, blocks read as big-endian halves as the format
// wants), SHA-1 and HMAC-SHA1. Blowfish lives in OpenSSL's legacy provider,
// which is loaded into a library context of the writer's own, so that the
// program's default context stays as it is. When the provider cannot be
// loaded the library is not ready and the writer builds nothing.
#include <cstddef>
#include <cstdint>

struct ossl_lib_ctx_st;
struct ossl_provider_st;
struct evp_cipher_st;
struct evp_cipher_ctx_st;
struct evp_md_st;
struct evp_md_ctx_st;
struct evp_mac_st;
struct evp_mac_ctx_st;

namespace vc::backup {

inline constexpr std::size_t kArchiveDigestSize = 20;

class ArchiveCryptoLibrary
{
public:
    ArchiveCryptoLibrary();
    ~ArchiveCryptoLibrary();
    ArchiveCryptoLibrary(const ArchiveCryptoLibrary&) = delete;
    ArchiveCryptoLibrary& operator=(const ArchiveCryptoLibrary&) = delete;

    bool IsReady() const { return blowfish_ != nullptr && sha1_ != nullptr && hmac_ != nullptr; }
    // What the crypto library lacks, for the failure text ("" when ready).
    const char* MissingPart() const;
    const evp_cipher_st* BlowfishCbc() const { return blowfish_; }
    const evp_md_st* Sha1() const { return sha1_; }
    evp_mac_st* Hmac() const { return hmac_; }

private:
    ossl_lib_ctx_st* context_ = nullptr;
    ossl_provider_st* legacy_ = nullptr;
    ossl_provider_st* default_ = nullptr;
    evp_cipher_st* blowfish_ = nullptr;
    evp_md_st* sha1_ = nullptr;
    evp_mac_st* hmac_ = nullptr;
};

// One Blowfish-CBC chain: each Run continues it from the last block; Restart
// begins a new chain under the same key.
class ArchiveBlowfishCbc
{
public:
    ArchiveBlowfishCbc(const ArchiveCryptoLibrary& library, bool encrypt);
    ~ArchiveBlowfishCbc();
    ArchiveBlowfishCbc(const ArchiveBlowfishCbc&) = delete;
    ArchiveBlowfishCbc& operator=(const ArchiveBlowfishCbc&) = delete;

    [[nodiscard]] bool SetKey(const std::uint8_t key[16], const std::uint8_t iv[8]);
    [[nodiscard]] bool Restart(const std::uint8_t iv[8]);
    // length is a multiple of 8; in and out may be the same.
    [[nodiscard]] bool Run(const std::uint8_t* in, std::uint8_t* out, std::size_t length);

private:
    const ArchiveCryptoLibrary& library_;
    evp_cipher_ctx_st* context_ = nullptr;
    bool encrypt_;
    bool keyed_ = false;
};

[[nodiscard]] bool ArchiveSha1(const ArchiveCryptoLibrary& library, const void* data, std::size_t length,
                               std::uint8_t digest[kArchiveDigestSize]);

// A SHA-1 over several pieces (the key stretching hashes the phrase byte by byte).
class ArchiveSha1Context
{
public:
    explicit ArchiveSha1Context(const ArchiveCryptoLibrary& library);
    ~ArchiveSha1Context();
    ArchiveSha1Context(const ArchiveSha1Context&) = delete;
    ArchiveSha1Context& operator=(const ArchiveSha1Context&) = delete;

    [[nodiscard]] bool Init();
    [[nodiscard]] bool Update(const void* data, std::size_t length);
    [[nodiscard]] bool Final(std::uint8_t digest[kArchiveDigestSize]);

private:
    const ArchiveCryptoLibrary& library_;
    evp_md_ctx_st* context_ = nullptr;
};

class ArchiveHmacSha1
{
public:
    explicit ArchiveHmacSha1(const ArchiveCryptoLibrary& library);
    ~ArchiveHmacSha1();
    ArchiveHmacSha1(const ArchiveHmacSha1&) = delete;
    ArchiveHmacSha1& operator=(const ArchiveHmacSha1&) = delete;

    [[nodiscard]] bool Init(const std::uint8_t* key, std::size_t key_length);
    [[nodiscard]] bool Update(const void* data, std::size_t length);
    [[nodiscard]] bool Final(std::uint8_t mac[kArchiveDigestSize]);

private:
    evp_mac_ctx_st* context_ = nullptr;
};

// One HMAC-SHA1 over one piece.
[[nodiscard]] bool ArchiveHmac(const ArchiveCryptoLibrary& library, const std::uint8_t* key,
                               std::size_t key_length, const void* data, std::size_t length,
                               std::uint8_t mac[kArchiveDigestSize]);

} // namespace vc::backup

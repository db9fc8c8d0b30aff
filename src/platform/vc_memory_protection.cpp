#include "platform/vc_memory_protection.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/mman.h>
#include <unistd.h>

namespace vc::platform {

namespace {

struct ProcessKey
{
    unsigned char key[32];
    unsigned char iv[16];
};

std::atomic<bool> g_disabled_for_tests{false};

// The key lives in its own anonymous mapping for the life of the process: locked
// out of swap and left out of core dumps. (It stays readable in a forked child,
// which keeps protected blocks it inherited usable there.)
// Failing to lock is not an error (unprivileged processes have small limits).
const ProcessKey* process_key()
{
    static const ProcessKey* key = []() -> const ProcessKey* {
        const long page = sysconf(_SC_PAGESIZE);
        const std::size_t size = page > 0 ? static_cast<std::size_t>(page) : 4096;
        void* mapping = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED)
            return nullptr;
        (void)mlock(mapping, size);
#ifdef MADV_DONTDUMP
        (void)madvise(mapping, size, MADV_DONTDUMP);
#endif
        auto* created = static_cast<ProcessKey*>(mapping);
        if (RAND_priv_bytes(created->key, sizeof created->key) != 1 ||
            RAND_priv_bytes(created->iv, sizeof created->iv) != 1) {
            munmap(mapping, size);
            return nullptr;
        }
        return created;
    }();
    return key;
}

bool run_cipher(void* block, std::size_t size, bool encrypt)
{
    const ProcessKey* key = process_key();
    if (!key || size == 0 || size % kMemoryProtectionBlockSize != 0 || size > 0x7FFFFFFF)
        return false;
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    if (!context)
        return false;
    auto* bytes = static_cast<unsigned char*>(block);
    int written = 0;
    int final_written = 0;
    const bool ok =
        EVP_CipherInit_ex(context, EVP_aes_256_cbc(), nullptr, key->key, key->iv, encrypt ? 1 : 0) == 1 &&
        EVP_CIPHER_CTX_set_padding(context, 0) == 1 &&
        EVP_CipherUpdate(context, bytes, &written, bytes, static_cast<int>(size)) == 1 &&
        EVP_CipherFinal_ex(context, bytes + written, &final_written) == 1 &&
        static_cast<std::size_t>(written + final_written) == size;
    EVP_CIPHER_CTX_free(context); // also wipes the expanded key schedule
    return ok;
}

} // namespace

bool memory_protection_available()
{
    return !g_disabled_for_tests.load() && process_key() != nullptr;
}

bool protect_memory(void* block, std::size_t size)
{
    return run_cipher(block, size, true);
}

bool unprotect_memory(void* block, std::size_t size)
{
    return run_cipher(block, size, false);
}

void set_memory_protection_disabled_for_tests(bool disabled)
{
    g_disabled_for_tests.store(disabled);
}

} // namespace vc::platform

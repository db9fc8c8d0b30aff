#pragma once
// The engine's only door to the crypto library. It owns every library object
// the engine uses (contexts, keys, AES, hash and HMAC states) and hands them out
// as counted, session-scoped handles (reference<T>); everything made in a
// session is destroyed when the session closes. Broken preconditions and
// library failures are fatal; nothing here reports a failure to its caller.
#include "engine/foundation/vellumcrest_clear_buffer.h"
#include "engine/foundation/vellumcrest_critical_section.h"
#include "engine/foundation/vellumcrest_protected_buffer.h"
#include "platform/zelt/z_crypto.h"

#include <cstdint>
#include <memory>
#include <vector>

class ObfuscatedString;
struct vellumcrest_password_reset_data;

class vellumcrest_crypto_manager
{
public:
    template <class T> class reference;

    // Every record starts with the session it was made in and its count of
    // handles; a library handle of Z_INVALID_HANDLE means closed.
    struct record_data
    {
        record_data() = default;
        record_data(const record_data&) = delete;
        record_data& operator=(const record_data&) = delete;
        virtual ~record_data() = default;
        std::int32_t session_id = -1;
        std::int32_t reference_count = 0;
    };
    struct passphrase_key_data;
    struct master_key_data;
    struct asymmetric_key_data;
    struct symmetric_key_data;
    struct aes_context_data;
    struct hash_context_data;
    struct hmac_context_data;

    using hash_init_function = ZResult (*)(ZHandle, ZHandle*);
    using hash_update_function = ZResult (*)(ZHandle, ZHandle, const void*, std::uint32_t);
    using hash_final_function = ZResult (*)(ZHandle, ZHandle, std::uint8_t*, std::uint32_t*);

    struct curve_entry
    {
        const char* curve_name;
        std::uint32_t parameter_block_length;
        std::uint32_t symmetric_key_length;
        hash_init_function hash_init;
        hash_update_function hash_update;
        hash_final_function hash_final;
        std::uint32_t hash_id;
        std::uint32_t digest_size;
    };
    // Index = curve index (0 K283, 1 K409, 2 K571).
    static const curve_entry curve_table[3];
    // The curve's parameter block as the library expects it.
    static void get_curve_parameter_block(std::int32_t curve_index, ClearBuffer& out);
    // The identity text given to the library with every private key.
    static constexpr const char* kIdentityText = "Vellumcrest";

    explicit vellumcrest_crypto_manager(std::int32_t mode);
    vellumcrest_crypto_manager(const vellumcrest_crypto_manager&) = delete;
    vellumcrest_crypto_manager& operator=(const vellumcrest_crypto_manager&) = delete;
    virtual ~vellumcrest_crypto_manager();

    // --- Password reset and account recovery splitting -------------------------
    // (bodies in vellumcrest_crypto_manager_splitting.cpp)
    // Both routes keep a second copy of the encryption master key that no
    // single party can open: password reset needs a coordinator's private key
    // and the user's answers, account recovery a threshold of agents' shares.
    // Halves, shares and packages come back from storage and other users:
    // whatever does not open answers false (with a trace-log line). A public
    // key of a curve other than the master key's is refused (false), because
    // a split made for it could never be recovered.

    // Enrols: fills fields 6 to 17 of the reset data (not the entries).
    void split_master_key_for_password_reset(const reference<master_key_data>& encryption_master,
                                             const reference<master_key_data>& signing_master,
                                             const std::vector<ObfuscatedString>& questions,
                                             const std::vector<ObfuscatedString>& answers,
                                             vellumcrest_password_reset_data& out);
    // True when the answers (case, blanks and punctuation aside) are the
    // enrolled ones; compared in constant time.
    bool check_password_reset_questions_and_answers(const std::vector<ObfuscatedString>& questions,
                                                    const std::vector<ObfuscatedString>& answers,
                                                    const vellumcrest_password_reset_data& data);
    // The user's own questions and answers (answers must be empty).
    [[nodiscard]] bool decrypt_password_reset_questions_and_answers(
        const reference<master_key_data>& encryption_master, const reference<master_key_data>& signing_master,
        const vellumcrest_password_reset_data& data, std::vector<ObfuscatedString>& questions,
        std::vector<ObfuscatedString>& answers);
    // The coordinator key encrypted for a coordinator's public key.
    [[nodiscard]] bool
    distribute_other_half_for_password_reset(const ClearBuffer& coordinator_public_key,
                                             const reference<master_key_data>& encryption_master,
                                             const ClearBuffer& wrapped_coordinator_key, ClearBuffer& out);
    // The questions, for the coordinator holding the private key.
    [[nodiscard]] bool decrypt_password_reset_questions(const ClearBuffer& encrypted_coordinator_key,
                                                        const reference<asymmetric_key_data>& coordinator_key,
                                                        const ClearBuffer& coordinator_questions_package,
                                                        std::vector<ObfuscatedString>& questions);
    // The encryption master key from the coordinator's private key and the
    // answers; false for wrong answers or anything that does not open.
    [[nodiscard]] bool recover_master_key_by_password_reset(
        const ClearBuffer& encrypted_coordinator_key, const reference<asymmetric_key_data>& coordinator_key,
        const std::vector<ObfuscatedString>& questions, const std::vector<ObfuscatedString>& answers,
        const vellumcrest_password_reset_data& data, reference<master_key_data>& out);
    // One share per agent public key (same order) of a fresh recovery key, any
    // threshold of which rebuild it, and the master key's copy under it.
    // 0 < threshold <= agent_count <= 255 and one key per agent, else fatal.
    [[nodiscard]] bool split_master_key_for_account_recovery(
        const reference<master_key_data>& encryption_master, std::int32_t threshold, std::int32_t agent_count,
        const std::vector<ClearBuffer>& agent_public_keys, std::vector<ClearBuffer>& encrypted_shares,
        ClearBuffer& recovery_copy);
    // The agent's share re-encrypted for a coordinator's public key.
    [[nodiscard]] bool
    disclose_master_key_split_for_account_recovery(const reference<asymmetric_key_data>& agent_key,
                                                   const ClearBuffer& coordinator_public_key,
                                                   const ClearBuffer& encrypted_share, ClearBuffer& out);
    // The encryption master key from exactly threshold shares, share i opened
    // with key i (all keys of one curve, else fatal); false when the shares do
    // not rebuild the recovery key (too few distinct ones, or foreign ones).
    [[nodiscard]] bool
    recover_master_key_by_account_recovery(std::int32_t threshold, std::int32_t agent_count,
                                           const std::vector<reference<asymmetric_key_data>>& keys,
                                           const std::vector<ClearBuffer>& encrypted_shares,
                                           const ClearBuffer& recovery_copy, reference<master_key_data>& out);
    // The curve whose public values have this length, or -1.
    static std::int32_t curve_of_public_value(const ClearBuffer& public_value);

    // Sessions. Every session gets an id never used before in this process, so
    // a handle kept from a closed session never passes the session check.
    void initialize_session();
    void close_session();
    std::int32_t get_session_id();

    // Bare curve contexts, opened on first use; they outlive sessions.
    void open_embedded_context(std::int32_t curve_index);
    ZHandle get_embedded_context(std::int32_t curve_index);
    void close_embedded_context(std::int32_t curve_index);

    // Feeds fresh entropy (get_random_seed) to the context's generator.
    void seed(ZHandle context);

    // A new key pair on the curve in a context of its own, its public value and
    // its private key protected under the pass phrase.
    void make_asymmetric_key(std::int32_t curve_index, const ClearBuffer& passphrase,
                             ClearBuffer& public_value, ClearBuffer& protected_block,
                             reference<asymmetric_key_data>& out);

    // The session's common key pair of the curve (made on first use), or any
    // current one (else the curve 0 key).
    void get_common_asymmetric_key(std::int32_t curve_index, reference<asymmetric_key_data>& out);
    void get_common_asymmetric_key(reference<asymmetric_key_data>& out);
    void reset_common_asymmetric_keys();

    // Closes and deletes every record of every table.
    void remove_all_data();

    // The seven record families.
    passphrase_key_data* new_passphrase_key_data(const ClearBuffer& salt, std::uint32_t round_count,
                                                 const ProtectedBuffer& key);
    master_key_data* new_master_key_data(std::int32_t curve_index, const ProtectedBuffer& key);
    asymmetric_key_data* new_asymmetric_key_data(std::int32_t curve_index, ZHandle context,
                                                 const ClearBuffer& public_value);
    symmetric_key_data* new_symmetric_key_data(const reference<asymmetric_key_data>& parent, ZHandle key);
    aes_context_data* new_aes_context_data(const reference<asymmetric_key_data>& parent, ZHandle state);
    hash_context_data* new_hash_context_data(const reference<asymmetric_key_data>& parent, ZHandle state,
                                             bool sha1);
    hmac_context_data* new_hmac_context_data(const reference<asymmetric_key_data>& parent, ZHandle state);

    void close_passphrase_key_data(passphrase_key_data* record);
    void close_master_key_data(master_key_data* record);
    void close_asymmetric_key_data(asymmetric_key_data* record);
    void close_symmetric_key_data(symmetric_key_data* record);
    void close_aes_context_data(aes_context_data* record);
    void close_hash_context_data(hash_context_data* record);
    void close_hmac_context_data(hmac_context_data* record);

    void add_reference(passphrase_key_data* record, std::int32_t session_id);
    void add_reference(master_key_data* record, std::int32_t session_id);
    void add_reference(asymmetric_key_data* record, std::int32_t session_id);
    void add_reference(symmetric_key_data* record, std::int32_t session_id);
    void add_reference(aes_context_data* record, std::int32_t session_id);
    void add_reference(hash_context_data* record, std::int32_t session_id);
    void add_reference(hmac_context_data* record, std::int32_t session_id);
    void remove_reference(passphrase_key_data* record, std::int32_t session_id);
    void remove_reference(master_key_data* record, std::int32_t session_id);
    void remove_reference(asymmetric_key_data* record, std::int32_t session_id);
    void remove_reference(symmetric_key_data* record, std::int32_t session_id);
    void remove_reference(aes_context_data* record, std::int32_t session_id);
    void remove_reference(hash_context_data* record, std::int32_t session_id);
    void remove_reference(hmac_context_data* record, std::int32_t session_id);

    // For the operations built on the manager: a session must be open and the
    // handle must be of it (else fatal, naming the function); returns the record.
    template <class T> T* check_reference(const reference<T>& handle, const char* function);
    // Fatal, naming the function, when no session is open.
    void check_session(const char* function);
    // The manager's lock; every operation holds it for its whole run.
    CriticalSection& lock() { return lock_; }
    // The process-wide lock taken around opening and closing library contexts.
    static CriticalSection& engine_lock();
    // Opens a new, unbound library context with the limits of the mode.
    ZHandle open_library_context();
    // Closes a library context under the engine lock.
    void close_library_context(ZHandle context, const char* function);

    // --- AES, HMAC, hashes and random data ----------------------------------
    // (bodies in vellumcrest_crypto_manager_aes.cpp, _hash.cpp, _random.cpp)
    // Streaming AES over one state: chunks encrypted in order through one state
    // decrypt in order through a decryption state on the same key and IV; each
    // output is exactly as long as its input. The IV must be 16 bytes.
    void initialize_aes_encrypt(const reference<symmetric_key_data>& key, const ClearBuffer& iv,
                                reference<aes_context_data>& out);
    void encrypt_aes_chunk(const reference<aes_context_data>& aes, const std::uint8_t* input, std::uint32_t length,
                           std::uint8_t* output);
    void initialize_aes_decrypt(const reference<symmetric_key_data>& key, const ClearBuffer& iv,
                                reference<aes_context_data>& out);
    void decrypt_aes_chunk(const reference<aes_context_data>& aes, const std::uint8_t* input, std::uint32_t length,
                           std::uint8_t* output);
    // The MAC size of the key's curve: 32, 48 or 64.
    std::uint32_t get_expected_hmac_digest_size(const reference<symmetric_key_data>& key);
    void initialize_hmac(const reference<symmetric_key_data>& key, reference<hmac_context_data>& out);
    void hmac_chunk(const reference<hmac_context_data>& hmac, const void* bytes, std::uint32_t length);
    // The MAC; the state is finished (the handle stays, its state is closed).
    void finalize_hmac(const reference<hmac_context_data>& hmac, ClearBuffer& out);
    // SHA-1 on the common key of curve 2, or the curve's own hash on that
    // curve's common key.
    void initialize_sha1_hash(reference<hash_context_data>& out);
    void initialize_hash(std::int32_t curve_index, reference<hash_context_data>& out);
    void hash_chunk(const reference<hash_context_data>& hash, const void* bytes, std::uint32_t length);
    void finalize_hash(const reference<hash_context_data>& hash, ClearBuffer& out);
    // 16 random bytes, never all zero.
    void make_iv(ClearBuffer& out);
    // n random bytes; with non_zero set they are drawn again until not all zero
    // (n must then be at least 1).
    void make_pseudorandom_bytes(std::uint32_t n, bool non_zero, ClearBuffer& out);
    void make_pseudorandom_bytes(std::uint32_t n, bool non_zero, std::uint8_t* destination);
    // A uniformly random permutation of 0 .. n-1; a negative n is fatal.
    void make_pseudorandom_permutation(std::vector<std::int32_t>& array, std::int32_t n);
    // Compares two MACs or digests in time independent of where they differ.
    static bool digests_equal(const std::uint8_t* a, const std::uint8_t* b, std::size_t n);

    // --- Encrypted packages -------------------------------------------------
    // (bodies in vellumcrest_crypto_manager_packages.cpp)
    // The engine's authenticated, encrypted byte format under a symmetric key,
    // bound to a sequence number that is authenticated but not stored.
    // wrap_package: the package in a new block from ClearBuffer::AllocateBlock
    // that the caller owns (release it with ClearBuffer::ReleaseBlock, or give
    // it to a ClearBuffer with Attach).
    void wrap_package(const reference<symmetric_key_data>& key, bool compress, bool salt, std::uint64_t sequence,
                      const std::uint8_t* bytes, std::uint32_t length, std::uint8_t*& package,
                      std::uint32_t& package_length);
    // Checks and opens a package (outside input). True with the wrapped bytes in
    // a new block (as above) owned by the caller; false, with one trace-log line
    // naming the reason, when the package is refused (the out block is then
    // null). Never fatal for anything in the package bytes.
    bool unwrap_package(const reference<symmetric_key_data>& key, std::uint64_t sequence,
                        const std::uint8_t* package, std::uint32_t length, std::uint8_t*& data,
                        std::uint32_t& data_length);
    // The same with ClearBuffers.
    void wrap_package(const reference<symmetric_key_data>& key, bool compress, bool salt, std::uint64_t sequence,
                      const std::uint8_t* bytes, std::uint32_t length, ClearBuffer& package);
    bool unwrap_package(const reference<symmetric_key_data>& key, std::uint64_t sequence,
                        const std::uint8_t* package, std::uint32_t length, ClearBuffer& data);

    // How many records each table holds (for checks and tests).
    std::size_t count_records() const;

private:
    template <class T> std::vector<std::unique_ptr<T>>& table();
    template <class T> T* append_record(std::unique_ptr<T> record);
    template <class T> void add_reference_to(T* record, std::int32_t session_id, const char* function);
    template <class T> void remove_reference_from(T* record, std::int32_t session_id, const char* function);
    template <class T> void close_record(T* record);
    template <class T> void clear_table();
    static void open_global_stub_context(std::int32_t mode);
    void check_curve_index(std::int32_t curve_index, const char* function) const;

    CriticalSection lock_;
    std::int32_t mode_;
    ZHandle embedded_contexts_[3];
    bool session_open_ = false;
    std::int32_t session_id_ = -1;
    std::unique_ptr<reference<asymmetric_key_data>> common_keys_[3];
    std::vector<std::unique_ptr<passphrase_key_data>> passphrase_keys_;
    std::vector<std::unique_ptr<master_key_data>> master_keys_;
    std::vector<std::unique_ptr<asymmetric_key_data>> asymmetric_keys_;
    std::vector<std::unique_ptr<symmetric_key_data>> symmetric_keys_;
    std::vector<std::unique_ptr<aes_context_data>> aes_contexts_;
    std::vector<std::unique_ptr<hash_context_data>> hash_contexts_;
    std::vector<std::unique_ptr<hmac_context_data>> hmac_contexts_;
};

#include "engine/crypto/vellumcrest_crypto_manager_records.h"
#include "engine/crypto/vellumcrest_crypto_manager_reference.h"

#pragma once
// The engine's only door to the crypto library. It owns every library object
// the engine uses (contexts, keys, AES, hash and HMAC states) and hands them out
// as counted, session-scoped handles (reference<T>); everything made in a
// session is destroyed when the session closes. Broken preconditions and
// library failures are fatal. Data from outside (wrapped keys, packages,
// public values, shares, hash parameters) that does not open or check is
// refused with a vc::Status whose reason is the trace-log line the refusal
// wrote; an operation that adds a line of its own to a refusal it passes on
// returns its own line, which names what the caller asked for.
#include "engine/crypto/manager/vellumcrest_crypto_handle_table.h"
#include "engine/crypto/manager/vellumcrest_signature_memo.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/foundation/memory/vellumcrest_protected_buffer.h"
#include "engine/foundation/threading/vellumcrest_critical_section.h"
#include "platform/zelt/z_crypto.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <tuple>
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
    // A symmetric key given to one recipient's public value (serialized).
    class shared_key;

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
    // Whether the index names a curve of the table (a security level).
    static constexpr bool is_curve_index(std::int32_t index) { return index >= 0 && index < 3; }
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
    // whatever does not open is refused. A public key of a curve other than
    // the master key's is refused too, because a split made for it could
    // never be recovered.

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
    vc::Status decrypt_password_reset_questions_and_answers(
        const reference<master_key_data>& encryption_master, const reference<master_key_data>& signing_master,
        const vellumcrest_password_reset_data& data, std::vector<ObfuscatedString>& questions,
        std::vector<ObfuscatedString>& answers);
    // The coordinator key encrypted for a coordinator's public key.
    vc::Status distribute_other_half_for_password_reset(const ClearBuffer& coordinator_public_key,
                                                        const reference<master_key_data>& encryption_master,
                                                        const ClearBuffer& wrapped_coordinator_key,
                                                        ClearBuffer& out);
    // The questions, for the coordinator holding the private key.
    vc::Status decrypt_password_reset_questions(const ClearBuffer& encrypted_coordinator_key,
                                                const reference<asymmetric_key_data>& coordinator_key,
                                                const ClearBuffer& coordinator_questions_package,
                                                std::vector<ObfuscatedString>& questions);
    // The encryption master key from the coordinator's private key and the
    // answers; refused for wrong answers or anything that does not open.
    vc::Status recover_master_key_by_password_reset(const ClearBuffer& encrypted_coordinator_key,
                                                    const reference<asymmetric_key_data>& coordinator_key,
                                                    const std::vector<ObfuscatedString>& questions,
                                                    const std::vector<ObfuscatedString>& answers,
                                                    const vellumcrest_password_reset_data& data,
                                                    reference<master_key_data>& out);
    // One share per agent public key (same order) of a fresh recovery key, any
    // threshold of which rebuild it, and the master key's copy under it.
    // 0 < threshold <= agent_count <= 255 and one key per agent, else fatal.
    vc::Status split_master_key_for_account_recovery(const reference<master_key_data>& encryption_master,
                                                     std::int32_t threshold, std::int32_t agent_count,
                                                     const std::vector<ClearBuffer>& agent_public_keys,
                                                     std::vector<ClearBuffer>& encrypted_shares,
                                                     ClearBuffer& recovery_copy);
    // The agent's share re-encrypted for a coordinator's public key.
    vc::Status disclose_master_key_split_for_account_recovery(const reference<asymmetric_key_data>& agent_key,
                                                              const ClearBuffer& coordinator_public_key,
                                                              const ClearBuffer& encrypted_share,
                                                              ClearBuffer& out);
    // The encryption master key from exactly threshold shares, share i opened
    // with key i; refused when the shares do not rebuild the recovery key (too
    // few distinct ones, or foreign ones). The numbers come from the recovering
    // user's record: a threshold outside 1 to agent_count (at most 255), key
    // and share counts other than threshold, or keys of more than one curve
    // are refused.
    vc::Status recover_master_key_by_account_recovery(std::int32_t threshold, std::int32_t agent_count,
                                                      const std::vector<reference<asymmetric_key_data>>& keys,
                                                      const std::vector<ClearBuffer>& encrypted_shares,
                                                      const ClearBuffer& recovery_copy,
                                                      reference<master_key_data>& out);
    // Which of the shares given to a recovery (by index) rebuilt the recovery
    // key, and which did not combine.
    struct account_recovery_shares
    {
        // The set that rebuilt the key, ascending; empty when refused.
        std::vector<std::size_t> used;
        // Shares that do not open with their key (or whose key is of another
        // curve than most), ascending.
        std::vector<std::size_t> unopened;
        // Shares whose bytes equal another's: together they count as one share.
        std::vector<std::size_t> repeated;
        // After a recovery, the opened shares that take part in no set that
        // rebuilds the key, ascending.
        std::vector<std::size_t> not_combining;
    };
    // Sets of threshold shares tried before a recovery is refused: every set
    // of up to twelve agents (924 sets of six), and little work for a record
    // from outside that does not add up.
    static constexpr std::size_t kMaximumShareSetsTried = 1000;
    // The encryption master key from any threshold of the shares, share i
    // opened with key i: the sets of threshold distinct opened shares are
    // tried in colexicographic order, every set of the first threshold + k
    // shares before any set using a later one, so that k bad shares cost at
    // most C(threshold + k, k) sets (at most kMaximumShareSetsTried) until one rebuilds
    // the key that opens the recovery copy. Refused when none does; found
    // names the shares that did not combine either way. Bounds and counts
    // from the record that do not add up are refused as above.
    vc::Status recover_master_key_from_account_recovery_shares(
        std::int32_t threshold, std::int32_t agent_count,
        const std::vector<reference<asymmetric_key_data>>& keys,
        const std::vector<ClearBuffer>& encrypted_shares, const ClearBuffer& recovery_copy,
        reference<master_key_data>& out, account_recovery_shares& found);
    // The curve whose public values have this length, or -1.
    static std::int32_t curve_of_public_value(const ClearBuffer& public_value);

    // Sessions. Every session gets an id never used before in this process, so
    // a handle kept from a closed session never passes the session check.
    void initialize_session();
    void close_session();
    std::int32_t get_session_id();
    bool is_session_open();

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

    // --- Symmetric keys and key sharing ---------------------------------------
    // (bodies in vellumcrest_crypto_manager_keys.cpp)
    // Wrapped keys, packages and shared keys arrive from storage, the server and
    // other users: every operation that opens one refuses it when it does not
    // open, and changes none of its outputs then.
    // A new random key in the context of the key pair, or of the key's parent.
    void make_symmetric_key(const reference<asymmetric_key_data>& parent, reference<symmetric_key_data>& out);
    void make_symmetric_key(const reference<symmetric_key_data>& sibling, reference<symmetric_key_data>& out);
    // key wrapped under wrapping; both must live in one context.
    void encrypt_symmetric_key_with_symmetric_key(const reference<symmetric_key_data>& wrapping,
                                                  const reference<symmetric_key_data>& key, ClearBuffer& out);
    vc::Status decrypt_symmetric_key_with_symmetric_key(const ClearBuffer& wrapped,
                                                        const reference<symmetric_key_data>& unwrapping,
                                                        reference<symmetric_key_data>& out);
    vc::Status reencrypt_symmetric_key_with_symmetric_key(const reference<symmetric_key_data>& wrapping,
                                                          const reference<symmetric_key_data>& old_key,
                                                          const ClearBuffer& wrapped, ClearBuffer& out);
    // A package (compressed, salted, sequence number 0) of the bytes, and back.
    void encrypt_buffer_with_symmetric_key(const ClearBuffer& bytes, const reference<symmetric_key_data>& key,
                                           ClearBuffer& out);
    vc::Status decrypt_buffer_with_symmetric_key(const ClearBuffer& package,
                                                 const reference<symmetric_key_data>& key, ClearBuffer& out);
    // The bytes under a fresh key, and that key wrapped under key; and back.
    void indirect_encrypt_buffer_with_symmetric_key(const reference<symmetric_key_data>& key,
                                                    const ClearBuffer& bytes, ClearBuffer& wrapped_key,
                                                    ClearBuffer& package);
    vc::Status indirect_decrypt_buffer_with_symmetric_key(const reference<symmetric_key_data>& key,
                                                          const ClearBuffer& wrapped_key,
                                                          const ClearBuffer& package, ClearBuffer& out);
    // A package to open under a wrapped key: where its plain bytes go (left as
    // they were unless it opens, and it may be the package itself), and how
    // it went.
    struct package_to_open
    {
        const ClearBuffer* package = nullptr;
        ClearBuffer* plain = nullptr;
        vc::Status status;
    };
    // Several packages under the one key that wrapped_key wraps under key, each
    // opened on its own; the inner key is unwrapped once, for this call only.
    // Refused, every package left untouched, when the wrapped key does not
    // open; otherwise ok, with each package's own status.
    vc::Status indirect_decrypt_buffers_with_symmetric_key(const reference<symmetric_key_data>& key,
                                                           const ClearBuffer& wrapped_key,
                                                           std::span<package_to_open> packages);
    // One shared key per recipient public value, in their order, each through a
    // fresh one-time key pair. out must be empty. Refused (out left empty) when
    // a recipient's public value is not a valid point of the key's curve.
    vc::Status share_symmetric_key(const reference<symmetric_key_data>& key,
                                   const std::vector<ClearBuffer>& recipients, std::vector<shared_key>& out);
    vc::Status share_symmetric_key(const reference<symmetric_key_data>& key, const ClearBuffer& recipient,
                                   shared_key& out);
    // The shared key opened with the own key pair (own_public is its public
    // value), as a key in that pair's context; refused when it does not open.
    vc::Status check_receive_shared_symmetric_key(const shared_key& shared,
                                                  const reference<asymmetric_key_data>& own,
                                                  const ClearBuffer& own_public,
                                                  reference<symmetric_key_data>& out);
    vc::Status receive_shared_symmetric_key(const shared_key& shared,
                                            const reference<asymmetric_key_data>& own,
                                            const ClearBuffer& own_public,
                                            reference<symmetric_key_data>& out);
    // The received key wrapped under wrapping (a key in own's context).
    vc::Status receive_shared_symmetric_key(const ClearBuffer& own_public, const shared_key& shared,
                                            const reference<asymmetric_key_data>& own,
                                            const reference<symmetric_key_data>& wrapping, ClearBuffer& out);

    // --- Asymmetric keys, signatures and transport keys -----------------------
    // (bodies in vellumcrest_crypto_manager_asymmetric.cpp)
    // A key pair on the master key's curve whose private key is protected by
    // the master key; the second form also makes a symmetric key in the new
    // pair's context and shares it with the pair's own public value.
    void make_asymmetric_key(const reference<master_key_data>& master, ClearBuffer& public_value,
                             ClearBuffer& protected_block, reference<asymmetric_key_data>& out);
    void make_asymmetric_key(const reference<master_key_data>& master, ClearBuffer& public_value,
                             ClearBuffer& protected_block, reference<asymmetric_key_data>& out,
                             shared_key& shared, reference<symmetric_key_data>& key);
    // The protected block under new_master instead of old_master; refused when
    // old_master does not open it.
    vc::Status rewrap_asymmetric_key(const reference<master_key_data>& old_master,
                                     const reference<master_key_data>& new_master,
                                     const ClearBuffer& protected_block, ClearBuffer& out);
    // A stored key pair opened in a context of its own; refused when the master
    // key does not open the block (or, second form, the shared key does not
    // open with the pair).
    vc::Status set_asymmetric_key(const reference<master_key_data>& master, const ClearBuffer& public_value,
                                  const ClearBuffer& protected_block, reference<asymmetric_key_data>& out);
    vc::Status set_asymmetric_key(const reference<master_key_data>& master, const ClearBuffer& public_value,
                                  const ClearBuffer& protected_block, const shared_key& shared,
                                  reference<symmetric_key_data>& key, reference<asymmetric_key_data>& out);
    // Signature of a digest of the key's curve size (32, 48 or 64 bytes).
    // With a memo scope alive on the calling thread, the signature is entered
    // as verified for the key's public value and this digest: a check of what
    // was just signed here then needs no public-key operation. The public
    // value is confirmed to belong to the private key (one verification per
    // key handle) before anything is entered.
    void sign(const reference<asymmetric_key_data>& key, const std::uint8_t* digest, std::uint32_t length,
              ClearBuffer& signature);
    // True for a valid signature; false for any other signature or public value.
    // With a memo scope alive on the calling thread, a signature the memo
    // holds is valid without the public-key operation, and one that verifies
    // is entered. Callable from several threads at once (the public-key
    // operation runs outside the manager's lock), not across a session's end.
    bool verify(std::int32_t curve_index, const ClearBuffer& public_value, const ClearBuffer& signature,
                const std::uint8_t* digest, std::uint32_t length);
    // How many public-key operations verify has run (tests, benchmarks).
    std::uint64_t get_public_key_verification_count() const { return public_key_verifications_.load(); }
    // A key pair that lives only as long as its handle.
    void make_transport_key(std::int32_t curve_index, ClearBuffer& public_value,
                            reference<asymmetric_key_data>& out);
    // A new session key in the transport key's context, shared with the server's
    // public value; refused when that value is not a point of the curve.
    vc::Status make_transport_session_key(const reference<asymmetric_key_data>& transport,
                                          const ClearBuffer& server_public, shared_key& shared,
                                          reference<symmetric_key_data>& out);

    // --- Pass-phrase hashing ----------------------------------------------------
    // (bodies in vellumcrest_crypto_manager_passphrase.cpp)
    static constexpr std::int32_t kPassphraseMinimumRounds = 16384;
    static constexpr std::uint32_t kPassphraseMinimumMilliseconds = 500;
    static constexpr std::uint32_t kPassphraseSaltLength = 32;
    static constexpr std::uint32_t kPassphraseDigestLength = 64;
    // The timed hash reads the clock after the minimum rounds and then after
    // every batch of this many rounds (a fraction of a millisecond of work).
    static constexpr std::uint32_t kPassphraseTimedBatchRounds = 1024;
    // A round count that would take longer than this on this machine is
    // refused when it comes from outside.
    static constexpr std::uint32_t kPassphraseCeilingSeconds = 60;
    static constexpr const char* kTemporaryPassphraseAlphabet = "abcdefghijkmnpqrstuvwxyz23456789";

    // The millisecond tick count the timed hash uses (replaceable for tests;
    // null restores vc::platform::tick_count_ms).
    using tick_source = std::uint32_t (*)();
    void set_passphrase_hash_clock(tick_source clock);

    // Ten characters of the temporary pass-phrase alphabet.
    void make_temporary_passphrase(ObfuscatedString& out);
    // XOR of the 32-bit words of the curve-2 hash of the policy bytes.
    std::uint32_t make_passphrase_policy_snapshot(const ClearBuffer& policy);
    // The slow salted hash. Timed (fixed false): a new salt, then rounds until
    // both minimum_rounds and minimum_milliseconds are reached; round_count
    // gets the count. Fixed: exactly round_count rounds with the given salt
    // (a count below minimum_rounds or an empty or zero salt is fatal).
    void do_hashed_passphrase(const ObfuscatedString& passphrase, bool fixed,
                              std::uint32_t minimum_milliseconds, std::int32_t minimum_rounds,
                              ClearBuffer& salt, std::int32_t& round_count, ClearBuffer& digest);
    void do_fixed_hashed_passphrase(const ObfuscatedString& passphrase, std::uint32_t minimum_milliseconds,
                                    std::int32_t minimum_rounds, const ClearBuffer& salt,
                                    std::int32_t round_count, ClearBuffer& digest);
    void make_hashed_passphrase(const ObfuscatedString& passphrase, ClearBuffer& salt,
                                std::int32_t& round_count, ClearBuffer& digest);
    void make_fixed_hashed_passphrase(const ObfuscatedString& passphrase, const ClearBuffer& salt,
                                      std::int32_t round_count, ClearBuffer& digest);
    // For a salt and round count that came from outside (the server, a stored
    // record): refused, with a reason naming caller, when the salt is empty or
    // zero or the count is below the minimum or above the ceiling.
    vc::Status check_passphrase_hash_parameters(const ClearBuffer& salt, std::int64_t round_count,
                                                const char* caller);
    // The login digest from the server's salt and round count; refused (a
    // failed login) when check_passphrase_hash_parameters refuses them.
    vc::Status make_login_digest(const ObfuscatedString& passphrase, const ClearBuffer& salt,
                                 std::int64_t round_count, ClearBuffer& digest);
    // The highest round count accepted from outside: the hash rate of this
    // machine, measured once per process, times kPassphraseCeilingSeconds.
    std::uint32_t get_passphrase_round_ceiling();
    // Replaces the measured ceiling (0 measures again on next use).
    static void set_passphrase_round_ceiling(std::uint32_t ceiling);

    // --- Challenge and response -----------------------------------------------
    // (bodies in vellumcrest_crypto_manager_challenge.cpp)
    static constexpr std::uint32_t kChallengeLength = 32;
    // 32 random bytes, never all zero.
    void make_challenge(ClearBuffer& out);
    // HMAC, under a key derived from secret and challenge, over the curve index
    // and the two key data and the challenge. A curve index outside 0 to 2 or a
    // challenge that is not 32 non-zero bytes is fatal.
    void make_response(std::int32_t curve_index, const ClearBuffer& data1, const ClearBuffer& data2,
                       const ClearBuffer& secret, const ClearBuffer& challenge, ClearBuffer& out);
    // The same for a curve index and challenge sent by the server: refused (a
    // failed login) instead of a fatal error when they are invalid.
    vc::Status make_login_response(std::int32_t curve_index, const ClearBuffer& data1,
                                   const ClearBuffer& data2, const ClearBuffer& secret,
                                   const ClearBuffer& challenge, ClearBuffer& out);
    // True when the received response equals the one computed here (compared in
    // constant time); false for any other response or invalid inputs.
    bool check_response(std::int32_t curve_index, const ClearBuffer& data1, const ClearBuffer& data2,
                        const ClearBuffer& secret, const ClearBuffer& challenge, const ClearBuffer& received);

    // --- Pass-phrase keys and pass-phrase history -----------------------------
    // (bodies in vellumcrest_crypto_manager_passphrase_key.cpp)
    // A new pass-phrase key (new salt, timed round count).
    void make_passphrase_key(const ObfuscatedString& passphrase, ClearBuffer& salt, std::int32_t& round_count,
                             reference<passphrase_key_data>& out);
    // The key again from stored parameters; refused when the salt or count is
    // refused by check_passphrase_hash_parameters.
    vc::Status set_passphrase_key(const ObfuscatedString& passphrase, const ClearBuffer& salt,
                                  std::int64_t round_count, reference<passphrase_key_data>& out);
    // A symmetric key derived from the pass-phrase key: in curve 2's common
    // context, in the context of a symmetric key, or in a key pair's context.
    void make_passphrase_symmetric_key(const reference<passphrase_key_data>& key,
                                       reference<symmetric_key_data>& out);
    void make_passphrase_symmetric_key(const reference<symmetric_key_data>& context_key,
                                       const reference<passphrase_key_data>& key,
                                       reference<symmetric_key_data>& out);
    void make_passphrase_symmetric_key(const reference<asymmetric_key_data>& parent,
                                       const reference<passphrase_key_data>& key,
                                       reference<symmetric_key_data>& out);
    // The earlier pass phrases (oldest first, at least one) encrypted under the
    // pass-phrase key; and back (refused when it does not open or unpack).
    void set_passphrase_history(const reference<passphrase_key_data>& key,
                                const std::vector<ObfuscatedString>& passphrases, ClearBuffer& out);
    vc::Status get_passphrase_history(const reference<passphrase_key_data>& key, const ClearBuffer& history,
                                      std::vector<ObfuscatedString>& out);
    vc::Status rewrap_passphrase_history(const reference<passphrase_key_data>& old_key,
                                         const reference<passphrase_key_data>& new_key,
                                         const ClearBuffer& history, ClearBuffer& out);

    // --- Master keys ------------------------------------------------------------
    // (bodies in vellumcrest_crypto_manager_master_keys.cpp)
    static constexpr std::uint32_t kMasterKeyLength = 32;
    // A new 32-byte master key of the curve, and its wrapped form under the
    // pass-phrase key.
    void make_master_key(const reference<passphrase_key_data>& key, std::int32_t curve_index,
                         ClearBuffer& wrapped, reference<master_key_data>& out);
    // The master key opened from its wrapped form; refused when the pass-phrase
    // key does not open it (a wrong pass phrase or damaged bytes).
    vc::Status set_master_key(const reference<passphrase_key_data>& key, std::int32_t curve_index,
                              const ClearBuffer& wrapped, reference<master_key_data>& out);
    void wrap_master_key(const reference<passphrase_key_data>& key, const reference<master_key_data>& master,
                         ClearBuffer& out);
    vc::Status rewrap_master_key(const reference<passphrase_key_data>& old_key,
                                 const reference<passphrase_key_data>& new_key, const ClearBuffer& wrapped,
                                 ClearBuffer& out);
    // A symmetric key derived from the master key: in the common context of its
    // curve, in the context of a symmetric key, or in a key pair's context.
    void make_master_symmetric_key(const reference<master_key_data>& master,
                                   reference<symmetric_key_data>& out);
    void make_master_symmetric_key(const reference<symmetric_key_data>& context_key,
                                   const reference<master_key_data>& master,
                                   reference<symmetric_key_data>& out);
    void make_master_symmetric_key(const reference<asymmetric_key_data>& parent,
                                   const reference<master_key_data>& master,
                                   reference<symmetric_key_data>& out);

    // Closes and deletes every record of every table.
    void remove_all_data();

    // The seven record families: new and close per kind (their fields and
    // close actions differ), counting shared by all.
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

    // Session open and the session id current, else fatal; one handle more.
    template <class T> void add_reference(T* record, std::int32_t session_id);
    // Nothing while no session is open or for a handle of an earlier session
    // (its record went with that session); otherwise one handle less, and the
    // record is closed and deleted at 0.
    template <class T> void remove_reference(T* record, std::int32_t session_id);

    // For the operations built on the manager: a session must be open and the
    // handle must be of it (else fatal, naming the function); returns the record.
    template <class T> T* check_reference(const reference<T>& handle, const char* function);
    // Fatal, naming the function, when no session is open.
    void check_session(const char* function);
    // Whether the key pair's public value verifies its signatures, checked
    // once per handle on the signature just made. Called with the lock held.
    bool confirms_public_value(const asymmetric_key_data& pair, const ClearBuffer& signature,
                               const std::uint8_t* digest, std::uint32_t length);
    // The memo's entry of one verification.
    void memo_entry(std::int32_t curve_index, const ClearBuffer& public_value, const ClearBuffer& signature,
                    const std::uint8_t* digest, std::uint32_t length, vellumcrest_signature_memo::entry& out);
    // The manager's lock; every operation holds it for its whole run, except
    // the public-key step of verify.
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
    void encrypt_aes_chunk(const reference<aes_context_data>& aes, const std::uint8_t* input,
                           std::uint32_t length, std::uint8_t* output);
    void initialize_aes_decrypt(const reference<symmetric_key_data>& key, const ClearBuffer& iv,
                                reference<aes_context_data>& out);
    void decrypt_aes_chunk(const reference<aes_context_data>& aes, const std::uint8_t* input,
                           std::uint32_t length, std::uint8_t* output);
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
    // it to a ClearBuffer with Attach). With compress, data above 128 bytes is
    // deflated unless deflate does not shrink it; the format byte says which.
    void wrap_package(const reference<symmetric_key_data>& key, bool compress, bool salt,
                      std::uint64_t sequence, const std::uint8_t* bytes, std::uint32_t length,
                      std::uint8_t*& package, std::uint32_t& package_length);
    // Checks and opens a package (outside input). Success with the wrapped bytes
    // in a new block (as above) owned by the caller; refused, with one trace-log
    // line naming the reason, when the package does not check (the out block
    // is then null). Never fatal for anything in the package bytes.
    vc::Status unwrap_package(const reference<symmetric_key_data>& key, std::uint64_t sequence,
                              const std::uint8_t* package, std::uint32_t length, std::uint8_t*& data,
                              std::uint32_t& data_length);
    // The same with ClearBuffers.
    void wrap_package(const reference<symmetric_key_data>& key, bool compress, bool salt,
                      std::uint64_t sequence, const std::uint8_t* bytes, std::uint32_t length,
                      ClearBuffer& package);
    vc::Status unwrap_package(const reference<symmetric_key_data>& key, std::uint64_t sequence,
                              const std::uint8_t* package, std::uint32_t length, ClearBuffer& data);

    // How many records each table holds (for checks and tests).
    std::size_t count_records() const;

private:
    template <class T> vc::handle_table<T>& table() { return std::get<vc::handle_table<T>>(tables_); }
    template <class T> T* append_record(std::unique_ptr<T> record);
    // Runs the close operation of the record's kind.
    template <class T> void close_record(T* record) { (this->*T::close_operation)(record); }
    template <class T> void clear_table()
    {
        table<T>().close_all([this](T* record) { close_record(record); });
    }
    // The AES, hash and HMAC records: a library state in the context of their
    // parent key pair. Closing ends a state that is still open with end_state.
    template <class T>
    T* new_state_record(const reference<asymmetric_key_data>& parent, ZHandle state, const char* function);
    template <class T, class EndState>
    void close_state_record(T* record, const char* function, EndState end_state);
    static void open_global_stub_context(std::int32_t mode);
    void check_curve_index(std::int32_t curve_index, const char* function) const;
    // unwrap_package under a library key of the parent's context that has no
    // record of its own (a key unwrapped for one package and destroyed after).
    vc::Status unwrap_package(const asymmetric_key_data& parent, ZHandle key, std::uint64_t sequence,
                              const std::uint8_t* package, std::uint32_t length, std::uint8_t*& data,
                              std::uint32_t& data_length);

    // Pass-phrase hashing: the curve-2 hash iterated in place, and the timed
    // loop around it.
    void run_passphrase_rounds(ZHandle context, ClearBuffer& digest, std::uint32_t rounds,
                               const char* function);
    std::uint32_t passphrase_ticks() const;
    // The key of a wrapped master key or history: derived from the pass-phrase key.
    void derive_key(const reference<asymmetric_key_data>& parent, const ClearBuffer& secret,
                    const ClearBuffer& salt, reference<symmetric_key_data>& out, const char* function);
    // A new, seeded library context holding the key pair of a protected block
    // opened with passphrase; refused as "<function>: can't open key: ..."
    // (context left Z_INVALID_HANDLE) when the block is empty or refused.
    vc::Status open_protected_block(const ClearBuffer& passphrase, const ClearBuffer& protected_block,
                                    const char* function, ZHandle& context);
    // Packages under the key derived from a pass-phrase key (wrapped master keys
    // and histories). Rewrapping opens with old_key and wraps again, plainly,
    // with new_key; a package that does not open is refused as
    // "<function>: can't open <what>".
    void wrap_with_passphrase_key(const reference<passphrase_key_data>& key, bool compress, bool salt,
                                  const ClearBuffer& bytes, ClearBuffer& out);
    vc::Status unwrap_with_passphrase_key(const reference<passphrase_key_data>& key,
                                          const ClearBuffer& package, ClearBuffer& out);
    vc::Status rewrap_with_passphrase_keys(const reference<passphrase_key_data>& old_key,
                                           const reference<passphrase_key_data>& new_key,
                                           const ClearBuffer& package, ClearBuffer& out, const char* function,
                                           const char* what);

    CriticalSection lock_;
    std::int32_t mode_;
    tick_source passphrase_clock_ = nullptr;
    ZHandle embedded_contexts_[3];
    bool session_open_ = false;
    std::atomic<std::uint64_t> public_key_verifications_{0};
    std::int32_t session_id_ = -1;
    std::unique_ptr<reference<asymmetric_key_data>> common_keys_[3];
    std::tuple<vc::handle_table<passphrase_key_data>, vc::handle_table<master_key_data>,
               vc::handle_table<asymmetric_key_data>, vc::handle_table<symmetric_key_data>,
               vc::handle_table<aes_context_data>, vc::handle_table<hash_context_data>,
               vc::handle_table<hmac_context_data>>
        tables_;
};

#include "engine/crypto/manager/vellumcrest_crypto_manager_records.h"
#include "engine/crypto/manager/vellumcrest_crypto_manager_reference.h"
#include "engine/crypto/manager/vellumcrest_crypto_manager_shared_key.h"

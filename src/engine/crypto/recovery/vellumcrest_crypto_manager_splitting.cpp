// Password reset and account recovery: the two ways a user's encryption master
// key is recovered without any single party (the server included) ever being
// able to open it alone.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/crypto/recovery/vellumcrest_master_key_splits.h"
#include "engine/crypto/recovery/vellumcrest_reset_answers.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

namespace {

using manager = vellumcrest_crypto_manager;
using symmetric_ref = manager::reference<manager::symmetric_key_data>;
using asymmetric_ref = manager::reference<manager::asymmetric_key_data>;
using master_ref = manager::reference<manager::master_key_data>;

// Public values are uncompressed points: 0x04, then both coordinates.
constexpr std::uint32_t kPublicValueLength[3] = {73, 105, 145};

// The context belongs to the key pair a symmetric key hangs from, so it is read through the parent
// record. The reference must already hold a key; neither step tests for null.
ZHandle context_of(const symmetric_ref& key)
{
    return key.get_data()->parent.get_data()->context;
}

std::int32_t curve_of(const symmetric_ref& key)
{
    return key.get_data()->parent.get_data()->curve_index;
}

// A library key wrapped under another key of the same context, with the
// length checks every wrap gets: the key must be one of the curve's length.
void wrap_library_key(ZHandle context, ZHandle wrapping, ZHandle key, std::uint32_t key_length,
                      ClearBuffer& out, const char* function)
{
    std::uint32_t length = 0;
    std::uint32_t reported_key_length = 0;
    // The first call passes no output and only asks for the length, so the "output too small" code
    // is the one expected answer. Even Z_OK is fatal here.
    ZResult result = Z_Wrap_Key(context, wrapping, key, nullptr, &length, &reported_key_length);
    if (result != Z_ERROR_OUTPUT_SIZE)
        VC_FATAL_CODE(function, result);
    out.SetSize(length);
    // The second call overwrites length with what it wrote, so the first answer is kept for the
    // comparison below.
    const std::uint32_t expected = length;
    result = Z_Wrap_Key(context, wrapping, key, out.GetData(), &length, &reported_key_length);
    if (result != Z_OK)
        VC_FATAL_CODE(function, result);
    // A wrapped key must have exactly the announced length, and the key inside must be as long as
    // the caller's curve demands. Unlike encrypt_secret_for, a shorter result is not accepted.
    if (length != expected || reported_key_length != key_length)
        VC_FATAL(function);
}

// The secret of a library key encrypted for a public value; refused when the
// library refuses the public value.
vc::Status encrypt_secret_for(ZHandle context, ZHandle key, const ClearBuffer& public_value,
                              std::uint32_t key_length, ClearBuffer& out, const char* function)
{
    std::uint32_t length = 0;
    std::uint32_t reported_key_length = 0;
    // The library may check the public value on either call; a value that is
    // no point of the curve came from outside and is refused, not fatal.
    const auto refused = [](ZResult code) {
        // Only these two codes count as a bad public value. Any other unexpected code is fatal,
        // because it would point at the context or the key, which are our own.
        return code == Z_ERROR_INVALID_PUBLIC_VALUE || code == Z_ERROR_BAD_ARGUMENT;
    };
    const auto refuse_public_key = [function](ZResult code) {
        return vc::refuse(function, "invalid public key (" + std::to_string(code) + ")");
    };
    ZResult result = Z_Asymmetric_Encrypt_Secret(context, key, public_value.GetData(), public_value.GetSize(),
                                                 nullptr, &length, &reported_key_length);
    if (refused(result))
        return refuse_public_key(result);
    if (result != Z_ERROR_OUTPUT_SIZE)
        VC_FATAL_CODE(function, result);
    // Encrypting into a local buffer leaves the caller's out untouched when the second call
    // refuses the public value.
    ClearBuffer encrypted;
    encrypted.SetSize(length);
    const std::uint32_t room = length;
    result = Z_Asymmetric_Encrypt_Secret(context, key, public_value.GetData(), public_value.GetSize(),
                                         encrypted.GetData(), &length, &reported_key_length);
    if (refused(result))
        return refuse_public_key(result);
    if (result != Z_OK)
        VC_FATAL_CODE(function, result);
    // The first call's length is an upper bound here: the final one may be smaller, and the buffer
    // is then cut to it. With room for 150 bytes and 148 written, 148 are returned; 151 would be
    // fatal.
    if (length > room || reported_key_length != key_length)
        VC_FATAL(function);
    encrypted.SetSize(length);
    out = encrypted;
    return vc::Status::ok();
}

// Library key handles that are destroyed with the object unless handed on.
class library_keys
{
public:
    // Only the key handles are owned. The context belongs to someone else and must still be open
    // when the destructor runs, as every destroy call needs it.
    explicit library_keys(ZHandle context) : context_(context) {}
    library_keys(const library_keys&) = delete;
    library_keys& operator=(const library_keys&) = delete;
    // Runs on early returns too, so a refusal halfway through a list of shares leaks none of them.
    // Slots that were released, or never filled, hold the invalid handle and are skipped.
    ~library_keys()
    {
        for (ZHandle key : keys_)
            if (key != Z_INVALID_HANDLE)
                Z_Destroy_Symmetric_Key(context_, key);
    }
    // Gives direct access so that the library can write handles straight into the vector. The
    // caller must size it first, filled with the invalid handle, or the destructor would destroy
    // handles that were never created.
    std::vector<ZHandle>& keys() { return keys_; }
    // The handle leaves this owner.
    ZHandle release(std::size_t index) { return std::exchange(keys_[index], Z_INVALID_HANDLE); }

private:
    ZHandle context_;
    std::vector<ZHandle> keys_;
};

void pack_strings(const std::vector<ObfuscatedString>& strings, ClearBuffer& out)
{
    ObfuscatedString::BufferizeObfuscatedStringArray(strings, out);
}

} // namespace

// Finds the curve from the length alone; neither the leading byte nor the point itself is looked
// at. For example, 105 bytes are 1 + 2 * 52 and give curve 1. An unknown length, or an empty
// buffer, gives -1, which equals no real curve index, so the callers' comparisons refuse it.
std::int32_t vellumcrest_crypto_manager::curve_of_public_value(const ClearBuffer& public_value)
{
    for (std::int32_t curve = 0; curve < 3; ++curve)
        if (public_value.GetSize() == kPublicValueLength[curve])
            return curve;
    return -1;
}

namespace {

// A library key of the parent's context as a record of the session.
symmetric_ref adopt_library_key(manager& crypto, const asymmetric_ref& parent, ZHandle key)
{
    // The handle must belong to the parent's context, since later calls find the context through
    // that parent. Once it is passed in here, callers leave its destruction to the record and do
    // not destroy the handle themselves.
    return symmetric_ref(crypto.new_symmetric_key_data(parent, key), &crypto, crypto.get_session_id());
}

// A key encrypted for the own key pair, opened as a key of its context.
vc::Status open_encrypted_secret(manager& crypto, const asymmetric_ref& own_key, const ClearBuffer& encrypted,
                                 symmetric_ref& out, const char* function)
{
    const manager::asymmetric_key_data* own = crypto.check_reference(own_key, function);
    ZHandle key = Z_INVALID_HANDLE;
    // The key length asked for is that of the own pair's curve, so the sender must have encrypted
    // a key made for the same curve. The encrypted bytes come from outside, hence a failure is
    // refused rather than fatal, and out keeps its old value.
    const ZResult result =
        Z_Asymmetric_Decrypt_Secret(own->context, encrypted.GetData(), encrypted.GetSize(),
                                    manager::curve_table[own->curve_index].symmetric_key_length, &key);
    if (result != Z_OK)
        return vc::refuse(function, "encrypted key does not open (" + std::to_string(result) + ")");
    // With the own pair as parent, context_of and curve_of on the opened key give the pair's
    // context and curve, whatever context the sender used.
    out = adopt_library_key(crypto, own_key, key);
    return vc::Status::ok();
}

// Opens a package written by wrap_package over pack_strings. The strings are gathered in a local
// vector and moved to out only when both the unwrapping and the unpacking succeeded, so a refusal
// does not leave a partial list behind.
vc::Status open_package_strings(manager& crypto, const symmetric_ref& key, const ClearBuffer& package,
                                std::vector<ObfuscatedString>& out, const char* function)
{
    ClearBuffer packed;
    if (!crypto.unwrap_package(key, 0, package.GetData(), package.GetSize(), packed))
        return vc::refuse(function, "package does not open");
    std::vector<ObfuscatedString> strings;
    if (!ObfuscatedString::DebufferizeObfuscatedStringArray(packed, strings))
        return vc::refuse(function, "package does not unpack");
    out = std::move(strings);
    return vc::Status::ok();
}

// The master key copy under key, as a new master key of key's curve.
vc::Status open_master_key_copy(manager& crypto, const symmetric_ref& key, const ClearBuffer& package,
                                master_ref& out, const char* function)
{
    // The length is checked as well as the unwrapping, because a package can open under the right
    // key and still hold something that is not a master key. Both cases get the same refusal.
    ClearBuffer secret;
    if (!crypto.unwrap_package(key, 0, package.GetData(), package.GetSize(), secret) ||
        secret.GetSize() != manager::kMasterKeyLength)
        return vc::refuse(function, "master key copy does not open");
    const ProtectedBuffer protected_secret(secret);
    // The new master key takes its curve from the key that opened the copy; the copy itself
    // carries no curve that is read here. This is why the splitting and distributing methods
    // insist that all key pairs share the master key's curve.
    out = master_ref(crypto.new_master_key_data(curve_of(key), protected_secret), &crypto,
                     crypto.get_session_id());
    return vc::Status::ok();
}

} // namespace

// --- Password reset ------------------------------------------------------------

void vellumcrest_crypto_manager::split_master_key_for_password_reset(
    const reference<master_key_data>& encryption_master, const reference<master_key_data>& signing_master,
    const std::vector<ObfuscatedString>& questions, const std::vector<ObfuscatedString>& answers,
    vellumcrest_password_reset_data& out)
{
    // The keys build on each other: E comes from the encryption master key, G from E and the
    // signing master key, and R is a separate key in E's context. R wraps the master key and is
    // split into U and O. U goes under the answers key and O under Q, so a reset needs both the
    // answers and the coordinator. The order below follows these dependencies.
    static const char* const kFunction = "vellumcrest_crypto_manager::split_master_key_for_password_reset";
    CriticalSectionLock hold(&lock_);
    const master_key_data* master = check_reference(encryption_master, kFunction);
    check_reference(signing_master, kFunction);

    reference<symmetric_key_data> e_key, g_key, r_key;
    make_master_symmetric_key(encryption_master, e_key);
    make_master_symmetric_key(e_key, signing_master, g_key);
    make_symmetric_key(e_key, r_key);
    // The split and the wraps below all run in the context taken from E. A key R with another
    // parent would hand the library a handle that is foreign to that context.
    if (r_key.get_data()->parent.get_data() != e_key.get_data()->parent.get_data())
        VC_FATAL(kFunction);
    const ZHandle context = context_of(e_key);
    const std::uint32_t key_length = curve_table[curve_of(e_key)].symmetric_key_length;
    const reference<asymmetric_key_data> parent = e_key.get_data()->parent;

    // The reset copy of the master key under R.
    ClearBuffer secret;
    // The plain master key is held in this buffer only for the one wrap and emptied straight after
    // it, before the longer work with the halves begins.
    master->key.GetClearBuffer(secret);
    wrap_package(r_key, false, false, 0, secret.GetData(), secret.GetSize(), out.reset_copy);
    secret.Empty();

    // R into the user half U and the other half O, both needed.
    std::uint32_t count = 0;
    // The share count comes first and the threshold second, as in the account recovery split. This
    // call has no room for handles and only confirms that two will come back, which is what the
    // fixed array below can take.
    ZResult result = Z_Split_Secret(context, r_key.get_data()->key, 2, 2, nullptr, &count);
    if (result != Z_ERROR_OUTPUT_SIZE)
        VC_FATAL_CODE(kFunction, result);
    if (count != 2)
        VC_FATAL(kFunction);
    ZHandle halves[2] = {Z_INVALID_HANDLE, Z_INVALID_HANDLE};
    result = Z_Split_Secret(context, r_key.get_data()->key, 2, 2, halves, &count);
    if (result != Z_OK)
        VC_FATAL_CODE(kFunction, result);
    if (count != 2)
        VC_FATAL(kFunction);
    // Adopting the halves puts them under records of the session, so they are let go on the way
    // out. Either half could play either part; what matters is that each is wrapped under a
    // different key.
    reference<symmetric_key_data> user_half = adopt_library_key(*this, parent, halves[0]);
    reference<symmetric_key_data> other_half = adopt_library_key(*this, parent, halves[1]);

    // U under the answers key A.
    ObfuscatedString answers_text;
    // The questions are part of the text as well as the answers. A later check or reset must
    // therefore supply the same questions along with the answers to arrive at the same key.
    MakePasswordResetAnswersText(questions, answers, answers_text);
    reference<passphrase_key_data> answers_passphrase_key;
    // The salt and the round count are outputs here. They are stored with the reset data because
    // recover_master_key_by_password_reset feeds them to set_passphrase_key to derive this key
    // again.
    make_passphrase_key(answers_text, out.answers_key_salt, out.answers_key_round_count,
                        answers_passphrase_key);
    reference<symmetric_key_data> a_key;
    // E supplies the context and curve here, while the recovery derives the matching key from the
    // coordinator's pair. The two agree only on one curve, which
    // distribute_other_half_for_password_reset enforces.
    make_passphrase_symmetric_key(e_key, answers_passphrase_key, a_key);
    wrap_library_key(context, a_key.get_data()->key, user_half.get_data()->key, key_length,
                     out.wrapped_user_half, kFunction);
    user_half.reset();

    // An independent hash of the same text, to check answers before a reset.
    do_hashed_passphrase(answers_text, false, kPassphraseMinimumMilliseconds, kPassphraseMinimumRounds,
                         out.answers_check_salt, out.answers_check_round_count, out.answers_check_digest);

    // O under the coordinator key Q, which is kept under E.
    reference<symmetric_key_data> q_key;
    // Q gets the same treatment as R: it has to live in E's context, because O is wrapped under it
    // there and Q itself is then wrapped under E.
    make_symmetric_key(r_key, q_key);
    if (q_key.get_data()->parent.get_data() != e_key.get_data()->parent.get_data())
        VC_FATAL(kFunction);
    wrap_library_key(context, q_key.get_data()->key, other_half.get_data()->key, key_length,
                     out.wrapped_other_half, kFunction);
    other_half.reset();

    // The questions are packed once and wrapped twice: under Q for the coordinator, who has to put
    // them to the user, and under E for the user's own later reading. The answers go only under G,
    // which takes both master keys to derive, so Q does not open them.
    ClearBuffer packed;
    pack_strings(questions, packed);
    wrap_package(q_key, true, true, 0, packed.GetData(), packed.GetSize(), out.coordinator_questions_package);
    encrypt_symmetric_key_with_symmetric_key(e_key, q_key, out.wrapped_coordinator_key);
    wrap_package(e_key, true, true, 0, packed.GetData(), packed.GetSize(), out.questions_package);
    pack_strings(answers, packed);
    wrap_package(g_key, true, true, 0, packed.GetData(), packed.GetSize(), out.answers_package);
}

// Derives the digest again from the typed text and compares it with the stored one. It needs no
// key of the user and opens no package, so it can tell wrong answers apart before a reset is
// begun, but a true result gives access to nothing.
bool vellumcrest_crypto_manager::check_password_reset_questions_and_answers(
    const std::vector<ObfuscatedString>& questions, const std::vector<ObfuscatedString>& answers,
    const vellumcrest_password_reset_data& data)
{
    static const char* const kFunction =
        "vellumcrest_crypto_manager::check_password_reset_questions_and_answers";
    CriticalSectionLock hold(&lock_);
    check_session(kFunction);
    // The salt and round count come with the stored data, so they are checked before any hashing
    // is done with them.
    if (!check_passphrase_hash_parameters(data.answers_check_salt, data.answers_check_round_count, kFunction))
        return false;
    ObfuscatedString answers_text;
    MakePasswordResetAnswersText(questions, answers, answers_text);
    ClearBuffer digest;
    // The minimum time and rounds are the same constants that made the digest in
    // split_master_key_for_password_reset. Changing them in one place only could make right
    // answers fail against stored data.
    do_fixed_hashed_passphrase(answers_text, kPassphraseMinimumMilliseconds, kPassphraseMinimumRounds,
                               data.answers_check_salt, data.answers_check_round_count, digest);
    // The sizes are compared first, since digests_equal is given one length for both buffers and
    // would otherwise read past the shorter one.
    return digest.GetSize() == data.answers_check_digest.GetSize() &&
           digests_equal(digest.GetData(), data.answers_check_digest.GetData(), digest.GetSize());
}

// Gives the user their own questions and answers back. Both master keys are needed: E alone opens
// the questions, but the answers are under G, which is derived from E and the signing master key
// together.
vc::Status vellumcrest_crypto_manager::decrypt_password_reset_questions_and_answers(
    const reference<master_key_data>& encryption_master, const reference<master_key_data>& signing_master,
    const vellumcrest_password_reset_data& data, std::vector<ObfuscatedString>& questions,
    std::vector<ObfuscatedString>& answers)
{
    static const char* const kFunction =
        "vellumcrest_crypto_manager::decrypt_password_reset_questions_and_answers";
    CriticalSectionLock hold(&lock_);
    check_reference(encryption_master, kFunction);
    check_reference(signing_master, kFunction);
    if (!answers.empty())
        VC_FATAL(kFunction);
    reference<symmetric_key_data> e_key, g_key;
    make_master_symmetric_key(encryption_master, e_key);
    make_master_symmetric_key(e_key, signing_master, g_key);
    // Both packages are opened into locals before either output is assigned. If the answers are
    // refused, the caller does not end up with questions that have no answers.
    std::vector<ObfuscatedString> opened_questions, opened_answers;
    if (vc::Status status =
            open_package_strings(*this, e_key, data.questions_package, opened_questions, kFunction);
        !status)
        return status;
    if (vc::Status status =
            open_package_strings(*this, g_key, data.answers_package, opened_answers, kFunction);
        !status)
        return status;
    questions = std::move(opened_questions);
    answers = std::move(opened_answers);
    return vc::Status::ok();
}

// Run by the user's side to let a chosen coordinator help with a reset. It opens Q with E and
// encrypts it for the coordinator's public key. The coordinator can then open O and the
// coordinator's copy of the questions, but not U, which still needs the answers.
vc::Status vellumcrest_crypto_manager::distribute_other_half_for_password_reset(
    const ClearBuffer& coordinator_public_key, const reference<master_key_data>& encryption_master,
    const ClearBuffer& wrapped_coordinator_key, ClearBuffer& out)
{
    static const char* const kFunction =
        "vellumcrest_crypto_manager::distribute_other_half_for_password_reset";
    CriticalSectionLock hold(&lock_);
    const master_key_data* master = check_reference(encryption_master, kFunction);
    // The coordinator's private key opens the coordinator key and rebuilds the
    // reset key in its own context and curve; a key pair of another curve
    // could never complete a reset.
    if (curve_of_public_value(coordinator_public_key) != master->curve_index)
        return vc::refuse(kFunction, "coordinator key of another curve");
    reference<symmetric_key_data> e_key, q_key;
    make_master_symmetric_key(encryption_master, e_key);
    // The key opened here is the one that split_master_key_for_password_reset stored as
    // wrapped_coordinator_key. Data wrapped under an earlier encryption master key does not open
    // and is refused.
    if (!decrypt_symmetric_key_with_symmetric_key(wrapped_coordinator_key, e_key, q_key))
        return vc::refuse(kFunction, "coordinator key does not open");
    // Q was unwrapped under E, so its own context is used for the encryption. The length is that
    // of the master key's curve, which the check above made equal to the coordinator's.
    return encrypt_secret_for(context_of(q_key), q_key.get_data()->key, coordinator_public_key,
                              curve_table[master->curve_index].symmetric_key_length, out, kFunction);
}

// The coordinator's first step: opens Q with the private key and then the questions with Q, so
// that they can be put to the user. Nothing but the questions comes out, and Q is dropped on
// return.
vc::Status vellumcrest_crypto_manager::decrypt_password_reset_questions(
    const ClearBuffer& encrypted_coordinator_key, const reference<asymmetric_key_data>& coordinator_key,
    const ClearBuffer& coordinator_questions_package, std::vector<ObfuscatedString>& questions)
{
    static const char* const kFunction = "vellumcrest_crypto_manager::decrypt_password_reset_questions";
    CriticalSectionLock hold(&lock_);
    check_reference(coordinator_key, kFunction);
    // The caller must pass an empty list. Leftovers from another user's reset would be a
    // programming error, so this is fatal and not refused.
    if (!questions.empty())
        VC_FATAL(kFunction);
    reference<symmetric_key_data> q_key;
    if (vc::Status status =
            open_encrypted_secret(*this, coordinator_key, encrypted_coordinator_key, q_key, kFunction);
        !status)
        return status;
    return open_package_strings(*this, q_key, coordinator_questions_package, questions, kFunction);
}

// The coordinator's last step, undoing the split in reverse: the private key opens Q, Q opens O,
// the typed answers give the key that opens U, O and U together rebuild R, and R opens the reset
// copy. Each stage depends on the one before, and out is written only by the last.
vc::Status vellumcrest_crypto_manager::recover_master_key_by_password_reset(
    const ClearBuffer& encrypted_coordinator_key, const reference<asymmetric_key_data>& coordinator_key,
    const std::vector<ObfuscatedString>& questions, const std::vector<ObfuscatedString>& answers,
    const vellumcrest_password_reset_data& data, reference<master_key_data>& out)
{
    static const char* const kFunction = "vellumcrest_crypto_manager::recover_master_key_by_password_reset";
    CriticalSectionLock hold(&lock_);
    const asymmetric_key_data* coordinator = check_reference(coordinator_key, kFunction);

    reference<symmetric_key_data> q_key, other_half;
    if (vc::Status status =
            open_encrypted_secret(*this, coordinator_key, encrypted_coordinator_key, q_key, kFunction);
        !status)
        return status;
    if (!decrypt_symmetric_key_with_symmetric_key(data.wrapped_other_half, q_key, other_half))
        return vc::refuse(kFunction, "other half does not open");
    // Q has done its work once O is open, and is let go before the slow derivation from the
    // answers.
    q_key.reset();

    ObfuscatedString answers_text;
    MakePasswordResetAnswersText(questions, answers, answers_text);
    reference<passphrase_key_data> answers_passphrase_key;
    // The stored salt and round count replace the fresh ones that make_passphrase_key chose at the
    // split. Data with unusable values is refused here, before any attempt on the user half.
    if (vc::Status status = set_passphrase_key(answers_text, data.answers_key_salt,
                                               data.answers_key_round_count, answers_passphrase_key);
        !status)
        return status;
    reference<symmetric_key_data> a_key, user_half;
    make_passphrase_symmetric_key(coordinator_key, answers_passphrase_key, a_key);
    // Wrong answers derive another answers key, which does not open the user half.
    if (!decrypt_symmetric_key_with_symmetric_key(data.wrapped_user_half, a_key, user_half))
        return vc::refuse(kFunction, "user half does not open");

    // Both halves were opened in the coordinator's context, which is also the one that the
    // recovery runs in; the library combines only handles of one context. The order differs from
    // that of the split, since shares are not bound to a position.
    const ZHandle shares[2] = {other_half.get_data()->key, user_half.get_data()->key};
    ZHandle recovered = Z_INVALID_HANDLE;
    const ZResult result = Z_Recover_Secret(coordinator->context, shares, 2, &recovered);
    // The halves are let go before the result is looked at, so the refusal and the success path
    // both release them. Their raw handles in shares must not be used after this.
    other_half.reset();
    user_half.reset();
    if (result != Z_OK)
        return vc::refuse(kFunction, "halves do not recover the reset key (" + std::to_string(result) + ")");
    const reference<symmetric_key_data> r_key = adopt_library_key(*this, coordinator_key, recovered);
    return open_master_key_copy(*this, r_key, data.reset_copy, out, kFunction);
}

// --- Account recovery ----------------------------------------------------------

vc::Status vellumcrest_crypto_manager::split_master_key_for_account_recovery(
    const reference<master_key_data>& encryption_master, std::int32_t threshold, std::int32_t agent_count,
    const std::vector<ClearBuffer>& agent_public_keys, std::vector<ClearBuffer>& encrypted_shares,
    ClearBuffer& recovery_copy)
{
    // Wraps the master key under a one-time key X and splits X so that any threshold of the agents
    // can rebuild it. Each share is encrypted for one agent, and the recovery copy is useless
    // without enough of them. With threshold 2 and 3 agents, the results are one recovery copy and
    // 3 encrypted shares, two of which suffice.
    static const char* const kFunction = "vellumcrest_crypto_manager::split_master_key_for_account_recovery";
    CriticalSectionLock hold(&lock_);
    const master_key_data* master = check_reference(encryption_master, kFunction);
    // These values come from the calling code, so a mismatch is fatal: 3 of 5 agents with 5 public
    // keys passes, while 6 of 5, a threshold of 0 or only 4 keys stops the program. A threshold
    // equal to the agent count is allowed and needs everyone.
    if (threshold <= 0 || threshold > agent_count || agent_count > static_cast<std::int32_t>(Z_MAX_SHARES) ||
        agent_public_keys.size() != static_cast<std::size_t>(agent_count) || !encrypted_shares.empty())
        VC_FATAL(kFunction);
    // Every share is later opened in the common context of one curve and must
    // rebuild a key of the master key's curve: an agent key pair of another
    // curve could never take part in a recovery.
    for (const ClearBuffer& public_key : agent_public_keys) {
        // All agents are checked before any key is made, so one unsuitable agent refuses the whole
        // split. A public key of unknown length gives -1 and is refused in the same way.
        if (curve_of_public_value(public_key) != master->curve_index)
            return vc::refuse(kFunction, "agent key of another curve");
    }
    // X is made in the common context of the curve and not under the user's own keys, since the
    // recovery will put the shares together in a context that does not depend on the lost master
    // key.
    reference<asymmetric_key_data> common;
    get_common_asymmetric_key(master->curve_index, common);
    reference<symmetric_key_data> x_key;
    make_symmetric_key(common, x_key);
    if (x_key.get_data()->parent.get_data() != common.get_data())
        VC_FATAL(kFunction);
    const ZHandle context = common.get_data()->context;
    const std::uint32_t key_length = curve_table[master->curve_index].symmetric_key_length;

    // The copy is built in a local buffer and handed out at the very end. The block around the
    // plain master key ends its life as soon as it is wrapped.
    ClearBuffer copy;
    {
        ClearBuffer secret;
        master->key.GetClearBuffer(secret);
        wrap_package(x_key, false, false, 0, secret.GetData(), secret.GetSize(), copy);
    }

    const auto n = static_cast<std::uint32_t>(agent_count);
    std::uint32_t count = 0;
    ZResult result = Z_Split_Secret(context, x_key.get_data()->key, n, static_cast<std::uint32_t>(threshold),
                                    nullptr, &count);
    if (result != Z_ERROR_OUTPUT_SIZE)
        VC_FATAL_CODE(kFunction, result);
    if (count != n)
        VC_FATAL(kFunction);
    // Declared before the handles exist, so that every exit from the loop below destroys whatever
    // shares are left.
    library_keys shares(context);
    shares.keys().assign(n, Z_INVALID_HANDLE);
    // The count is passed in as the room available and comes back as the number written. It has to
    // stay n, because share i is paired with agent i from here on.
    result = Z_Split_Secret(context, x_key.get_data()->key, n, static_cast<std::uint32_t>(threshold),
                            shares.keys().data(), &count);
    if (result != Z_OK)
        VC_FATAL_CODE(kFunction, result);
    if (count != n)
        VC_FATAL(kFunction);

    std::vector<ClearBuffer> encrypted(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        // Share i is encrypted for public key i, so the output order is the caller's agent order.
        // Any agent refused by the library ends the split, and neither output has been touched by
        // then.
        if (vc::Status status = encrypt_secret_for(context, shares.keys()[i], agent_public_keys[i],
                                                   key_length, encrypted[i], kFunction);
            !status)
            return status;
        // Releasing the handle marks its slot invalid, so the destructor does not destroy it a
        // second time. If agent 2 of 5 (counting from 0) is refused, shares 0 and 1 are already
        // gone here and the destructor destroys 2, 3 and 4.
        Z_Destroy_Symmetric_Key(context, shares.release(i));
    }
    encrypted_shares = std::move(encrypted);
    recovery_copy = copy;
    return vc::Status::ok();
}

// Moves one share from one key pair to another: the private key opens it in its own context, and
// the result is encrypted for the receiver. Agents use it to pass their share to a coordinator,
// and the two recovery methods below use it to bring shares into the common context.
vc::Status vellumcrest_crypto_manager::disclose_master_key_split_for_account_recovery(
    const reference<asymmetric_key_data>& agent_key, const ClearBuffer& coordinator_public_key,
    const ClearBuffer& encrypted_share, ClearBuffer& out)
{
    static const char* const kFunction =
        "vellumcrest_crypto_manager::disclose_master_key_split_for_account_recovery";
    // The recovery methods call this while already holding the lock, so the lock has to allow its
    // own thread in again.
    CriticalSectionLock hold(&lock_);
    const asymmetric_key_data* agent = check_reference(agent_key, kFunction);
    // A share is a key of its curve's length and is put together only with others of that curve,
    // so a receiver on another curve could not use it.
    if (curve_of_public_value(coordinator_public_key) != agent->curve_index)
        return vc::refuse(kFunction, "coordinator key of another curve");
    reference<symmetric_key_data> share;
    if (vc::Status status = open_encrypted_secret(*this, agent_key, encrypted_share, share, kFunction);
        !status)
        return status;
    return encrypt_secret_for(agent->context, share.get_data()->key, coordinator_public_key,
                              curve_table[agent->curve_index].symmetric_key_length, out, kFunction);
}

// Rebuilds the master key from exactly as many shares as the threshold, where key i opens share i.
// It makes a single attempt: one bad share fails the whole call without saying which.
// recover_master_key_from_account_recovery_shares takes spare shares and searches among them.
vc::Status vellumcrest_crypto_manager::recover_master_key_by_account_recovery(
    std::int32_t threshold, std::int32_t agent_count, const std::vector<reference<asymmetric_key_data>>& keys,
    const std::vector<ClearBuffer>& encrypted_shares, const ClearBuffer& recovery_copy,
    reference<master_key_data>& out)
{
    static const char* const kFunction = "vellumcrest_crypto_manager::recover_master_key_by_account_recovery";
    CriticalSectionLock hold(&lock_);
    check_session(kFunction);
    // The threshold, agent count and shares come from the recovering user's
    // record, and the keys were chosen by its entries: refused, not fatal.
    if (threshold <= 0 || threshold > agent_count || agent_count > static_cast<std::int32_t>(Z_MAX_SHARES) ||
        keys.size() != static_cast<std::size_t>(threshold) || encrypted_shares.size() != keys.size()) {
        return vc::refuse(kFunction, "invalid threshold " + std::to_string(threshold) + " of " +
                                         std::to_string(agent_count) + " agents with " +
                                         std::to_string(keys.size()) + " keys and " +
                                         std::to_string(encrypted_shares.size()) + " shares");
    }
    // The first key exists, because the test above demands as many keys as the threshold and a
    // threshold of at least 1.
    const std::int32_t curve_index = check_reference(keys[0], kFunction)->curve_index;
    for (const reference<asymmetric_key_data>& key : keys) {
        if (check_reference(key, kFunction)->curve_index != curve_index) {
            return vc::refuse(kFunction, "keys of more than one curve");
        }
    }

    // Every share is moved into the common context of the curve, where the
    // library can combine them.
    reference<asymmetric_key_data> common;
    get_common_asymmetric_key(curve_index, common);
    std::vector<reference<symmetric_key_data>> shares;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        ClearBuffer for_common;
        reference<symmetric_key_data> share;
        // The common pair stands in for the receiver: the share is encrypted for its public value
        // and opened again with its private key on the next step. Reusing the agents' step this
        // way moves a key between contexts without its bytes appearing here.
        if (vc::Status status = disclose_master_key_split_for_account_recovery(
                keys[i], common.get_data()->public_value, encrypted_shares[i], for_common);
            !status)
            return status;
        if (vc::Status status = open_encrypted_secret(*this, common, for_common, share, kFunction); !status)
            return status;
        shares.push_back(share);
    }
    // The handles are only borrowed from the records in shares, which must therefore stay alive
    // until the library has combined them. They are cleared right after, before the result is
    // judged, so both outcomes let them go.
    std::vector<ZHandle> handles;
    for (const reference<symmetric_key_data>& share : shares)
        handles.push_back(share.get_data()->key);
    ZHandle recovered = Z_INVALID_HANDLE;
    const ZResult result = Z_Recover_Secret(common.get_data()->context, handles.data(),
                                            static_cast<std::uint32_t>(handles.size()), &recovered);
    shares.clear();
    if (result != Z_OK) // fewer distinct shares than the threshold, or shares of other splits
        return vc::refuse(kFunction,
                          "shares do not recover the recovery key (" + std::to_string(result) + ")");
    const reference<symmetric_key_data> x_key = adopt_library_key(*this, common, recovered);
    return open_master_key_copy(*this, x_key, recovery_copy, out, kFunction);
}

namespace {

// The next set of positions (ascending, each below count) in colexicographic
// order, false after the last: every set drawn from the first m positions
// comes before any set holding position m. Shares are tried in this order
// so that one bad share among many costs at most threshold + 1 sets, where
// index order would first try every set that holds the first share.
bool next_set(std::vector<std::size_t>& positions, std::size_t count)
{
    // With 2 positions and a count of 4 the order is 0 1, 0 2, 1 2, 0 3, 1 3, 2 3, then false. The
    // caller must start from 0, 1, 2 and so on, or the earlier sets are left out.
    const std::size_t size = positions.size();
    for (std::size_t i = 0; i < size; ++i) {
        // A position may rise only while it stays below the next one, and the last only while it
        // stays below count. This keeps the set ascending and free of repeats.
        const std::size_t above = i + 1 < size ? positions[i + 1] : count;
        if (positions[i] + 1 < above) {
            ++positions[i];
            // Everything below the raised position goes back to its lowest value, as the lower
            // digits of a counter do. From 1 2 with a count of 4, the second position rises to 3
            // and the first returns to 0, giving 0 3.
            for (std::size_t j = 0; j < i; ++j)
                positions[j] = j;
            return true;
        }
    }
    return false;
}

// The master key from these opened shares when they rebuild the key that
// opens the recovery copy; false otherwise (too few distinct shares, or a
// share of another split among them).
bool combine_shares(manager& crypto, const asymmetric_ref& common, const std::vector<symmetric_ref>& opened,
                    const std::vector<std::size_t>& set, const ClearBuffer& recovery_copy, master_ref& out,
                    const char* function)
{
    // The set holds indexes into opened, not positions, and each must name a share that did open;
    // the caller ensures this by drawing only from its distinct list.
    std::vector<ZHandle> handles;
    for (std::size_t index : set)
        handles.push_back(opened[index].get_data()->key);
    ZHandle recovered = Z_INVALID_HANDLE;
    if (Z_Recover_Secret(common.get_data()->context, handles.data(),
                         static_cast<std::uint32_t>(handles.size()), &recovered) != Z_OK)
        return false;
    const symmetric_ref x_key = adopt_library_key(crypto, common, recovered);
    // A successful combination does not yet prove that the shares belong together. Only a recovery
    // copy that opens under the rebuilt key shows that, and out is written in that case alone.
    return static_cast<bool>(open_master_key_copy(crypto, x_key, recovery_copy, out, function));
}

// The curve of most keys (the lower one of a tie).
std::int32_t usual_curve(manager& crypto, const std::vector<asymmetric_ref>& keys, const char* function)
{
    // The map runs through the curves in ascending order and the comparison below is strict, which
    // settles ties: two keys each on curves 1 and 2 give curve 1. An empty list would give 0, but
    // the caller has at least one key by then.
    std::map<std::int32_t, std::size_t> counts;
    for (const asymmetric_ref& key : keys)
        ++counts[crypto.check_reference(key, function)->curve_index];
    std::int32_t curve = 0;
    std::size_t most = 0;
    for (const auto& [candidate, count] : counts) {
        if (count > most) {
            curve = candidate;
            most = count;
        }
    }
    return curve;
}

} // namespace

// Recovers the master key from the threshold or more shares, some of which may be bad. Shares are
// opened once, unusable and repeated ones set aside, and sets of the remaining ones tried until
// one opens the recovery copy. The other shares are then tested against that set, so found can
// name those that do not belong. All indexes in found are positions in keys and encrypted_shares.
vc::Status vellumcrest_crypto_manager::recover_master_key_from_account_recovery_shares(
    std::int32_t threshold, std::int32_t agent_count, const std::vector<reference<asymmetric_key_data>>& keys,
    const std::vector<ClearBuffer>& encrypted_shares, const ClearBuffer& recovery_copy,
    reference<master_key_data>& out, account_recovery_shares& found)
{
    static const char* const kFunction =
        "vellumcrest_crypto_manager::recover_master_key_from_account_recovery_shares";
    CriticalSectionLock hold(&lock_);
    check_session(kFunction);
    // Cleared first, so results of an earlier call do not mix with this one. After a refusal it
    // may still list the shares found unopened or repeated so far.
    found = account_recovery_shares{};
    // The threshold, agent count and shares come from the recovering user's
    // record, and the keys were chosen by its entries: refused, not fatal.
    if (threshold <= 0 || threshold > agent_count || agent_count > static_cast<std::int32_t>(Z_MAX_SHARES) ||
        keys.size() != encrypted_shares.size() || keys.size() > static_cast<std::size_t>(agent_count)) {
        return vc::refuse(kFunction, "invalid threshold " + std::to_string(threshold) + " of " +
                                         std::to_string(agent_count) + " agents with " +
                                         std::to_string(keys.size()) + " keys and " +
                                         std::to_string(encrypted_shares.size()) + " shares");
    }
    const auto needed = static_cast<std::size_t>(threshold);
    const std::string not_recovered = "shares do not recover the recovery key: ";
    if (keys.size() < needed) {
        return vc::refuse(kFunction, not_recovered + std::to_string(keys.size()) +
                                         " shares, fewer than the threshold " + std::to_string(threshold));
    }

    // Every share is opened once, in the common context of the coordinator's
    // usual curve, where the library can combine them; a share that does not
    // open, or repeats the bytes of one already opened, takes part in no set.
    reference<asymmetric_key_data> common;
    get_common_asymmetric_key(usual_curve(*this, keys, kFunction), common);
    const std::int32_t curve = common.get_data()->curve_index;
    // The lists opened and repeats_of are indexed like keys, while distinct holds only the indexes
    // that may enter a set. Entries of opened for unopened or repeated shares are not to be used.
    std::vector<reference<symmetric_key_data>> opened(keys.size());
    std::vector<std::size_t> distinct;
    std::vector<std::size_t> repeats_of(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        repeats_of[i] = i;
        ClearBuffer for_common;
        // The tests run from left to right and stop at the first failure, so a key of another
        // curve is set aside without opening anything. One bad share costs only itself; the loop
        // goes on with the next.
        if (check_reference(keys[i], kFunction)->curve_index != curve ||
            !disclose_master_key_split_for_account_recovery(keys[i], common.get_data()->public_value,
                                                            encrypted_shares[i], for_common) ||
            !open_encrypted_secret(*this, common, for_common, opened[i], kFunction)) {
            found.unopened.push_back(i);
            continue;
        }
        // The encrypted bytes are compared, not the opened keys. The same share encrypted anew
        // into other bytes would count as distinct here, and a set holding both copies would
        // simply fail to rebuild the key.
        const auto same = std::find_if(distinct.begin(), distinct.end(), [&](std::size_t earlier) {
            return encrypted_shares[earlier] == encrypted_shares[i];
        });
        if (same == distinct.end()) {
            distinct.push_back(i);
            continue;
        }
        repeats_of[i] = *same;
        opened[i].reset();
        // The first of a group is listed once, along with all its repeats. If shares 1, 3 and 4
        // are equal, repeats_of is 1 for both 3 and 4, and the list becomes 1, 3, 4.
        if (std::find(found.repeated.begin(), found.repeated.end(), *same) == found.repeated.end())
            found.repeated.push_back(*same);
        found.repeated.push_back(i);
    }
    // The first of a group is entered only when its repeat turns up, so the list can be out of
    // order: when 2 repeats 1 and 3 repeats 0, it reads 1, 2, 0, 3 before sorting.
    std::sort(found.repeated.begin(), found.repeated.end());
    if (distinct.size() < needed) {
        return vc::refuse(kFunction, not_recovered + std::to_string(distinct.size()) +
                                         " distinct shares open, fewer than the threshold " +
                                         std::to_string(threshold));
    }

    // The first set is the lowest positions, 0 up to needed - 1. They all exist, because fewer
    // distinct shares than that were refused just above.
    std::vector<std::size_t> positions(needed);
    for (std::size_t i = 0; i < needed; ++i)
        positions[i] = i;
    std::vector<std::size_t> set(needed);
    std::size_t tried = 0;
    reference<master_key_data> recovered;
    bool rebuilt = false;
    // With threshold 3 and the only bad share at position 0, the sets tried are 0 1 2, 0 1 3, 0 2
    // 3 and then 1 2 3, which succeeds as the fourth. A success ends the loop before next_set can
    // move the positions on.
    do {
        // The number of sets grows steeply, for example 252 for 5 out of 10 shares, so the search
        // has a ceiling. It is tested before another set is tried, so reaching the limit on a
        // successful set still counts as a success.
        if (tried == kMaximumShareSetsTried) {
            return vc::refuse(kFunction, not_recovered + "none of the first " + std::to_string(tried) +
                                             " sets of " + std::to_string(threshold) + " of the " +
                                             std::to_string(distinct.size()) +
                                             " distinct shares does, and no more are tried");
        }
        ++tried;
        // Turns positions into share indexes: with distinct shares 0, 2 and 5, positions 0 and 2
        // give the set 0, 5.
        for (std::size_t i = 0; i < needed; ++i)
            set[i] = distinct[positions[i]];
        rebuilt = combine_shares(*this, common, opened, set, recovery_copy, recovered, kFunction);
    } while (!rebuilt && next_set(positions, distinct.size()));
    if (!rebuilt) {
        return vc::refuse(kFunction, not_recovered + "no set of " + std::to_string(threshold) + " of the " +
                                         std::to_string(distinct.size()) + " distinct shares does");
    }

    // Each other share in place of the set's last: a genuine one rebuilds the
    // same key with the others.
    found.used = set;
    // All but the last member of the working set stay fixed, and the last slot takes each
    // candidate in turn. With 0, 2, 3 in use, share 5 is tested as 0, 2, 5. At threshold 1 nothing
    // stays fixed and each candidate has to open the copy alone.
    std::vector<std::size_t> trial(set.begin(), set.end() - 1);
    trial.push_back(0);
    for (std::size_t index : distinct) {
        if (std::find(set.begin(), set.end(), index) != set.end())
            continue;
        trial.back() = index;
        reference<master_key_data> again;
        // The master key rebuilt here is thrown away, since only the success matters. These tests
        // do not count towards the limit on sets; there is one for each distinct share outside the
        // set.
        if (!combine_shares(*this, common, opened, trial, recovery_copy, again, kFunction))
            found.not_combining.push_back(index);
    }
    // A repeat was never tried itself, so it takes over the verdict on the share it repeats: if
    // share 1 does not combine and 4 repeats it, 4 is added too. Unopened shares point to
    // themselves and are passed over, as they are already listed elsewhere.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const bool of_failed = std::find(found.not_combining.begin(), found.not_combining.end(),
                                         repeats_of[i]) != found.not_combining.end();
        if (repeats_of[i] != i && of_failed)
            found.not_combining.push_back(i);
    }
    std::sort(found.not_combining.begin(), found.not_combining.end());
    // The output is assigned only now, so every refusal above leaves the caller's reference as it
    // was.
    out = recovered;
    return vc::Status::ok();
}

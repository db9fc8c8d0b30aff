/*
 * Checks how the crypto manager handles sessions, counted key handles, common keys and the
 * configured passphrase. A session must be open before keys or embedded contexts are requested.
 * Handles then hold counts on records, child records hold their parent key, and closing the
 * session deletes the records whatever is still held. Raw library handles are saved beforehand and
 * tried afterwards to see whether contexts and keys were really released. Broken preconditions
 * must end the process with the name of the function that found them.
 */
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/crypto/manager/vellumcrest_crypto_settings.h"
#include "support/fatal_cases.h"
#include "support/log_to_stderr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using manager = vellumcrest_crypto_manager;
using asymmetric_ref = manager::reference<manager::asymmetric_key_data>;
using symmetric_ref = manager::reference<manager::symmetric_key_data>;
using hash_ref = manager::reference<manager::hash_context_data>;

namespace {

// A size query answers "output size" for a live context and "bad handle" for a
// closed one, and changes nothing.
bool context_is_open(ZHandle context)
{
    std::uint32_t count = 0;
    // The null buffer makes this a size query, so no random bytes are written. Any other answer
    // counts as not open.
    return Z_Random_Bytes(context, 8, nullptr, &count) == Z_ERROR_OUTPUT_SIZE;
}

// The key is generated in the parent's library context with the length its curve requires. The new
// record keeps the parent, so the context outlives the caller's handle to the pair.
symmetric_ref make_symmetric(manager& crypto, const asymmetric_ref& parent)
{
    const manager::asymmetric_key_data* key_pair = parent.get_data();
    ZHandle key = Z_INVALID_HANDLE;
    // EXPECT is used because the ASSERT macros work only in functions that return void.
    EXPECT_EQ(Z_Generate_Symmetric_Key(
                  key_pair->context, manager::curve_table[key_pair->curve_index].symmetric_key_length, &key),
              Z_OK);
    return symmetric_ref(crypto.new_symmetric_key_data(parent, key), &crypto, crypto.get_session_id());
}

} // namespace

TEST(CryptoManagerSessions, EverySessionGetsANewIdAndTheIdIsMinusOneBetweenSessions)
{
    manager crypto(0);
    EXPECT_EQ(crypto.get_session_id(), -1);
    crypto.initialize_session();
    const std::int32_t first = crypto.get_session_id();
    EXPECT_NE(first, -1);
    crypto.close_session();
    EXPECT_EQ(crypto.get_session_id(), -1);
    crypto.initialize_session();
    EXPECT_NE(crypto.get_session_id(), first);
    crypto.close_session();
    // A second manager in the process has its own sessions and embedded contexts.
    manager other(1);
    other.initialize_session();
    // Both managers have a session open at the same time from here on, so ids and contexts are
    // compared while live.
    crypto.initialize_session();
    EXPECT_NE(other.get_session_id(), crypto.get_session_id());
    EXPECT_NE(other.get_embedded_context(0), crypto.get_embedded_context(0));
}

TEST(CryptoManagerHandles, CountedHandlesReleaseTheirRecordAtZero)
{
    manager crypto(0);
    crypto.initialize_session();
    ClearBuffer public_value, block;
    asymmetric_ref key;
    crypto.make_asymmetric_key(0, ClearBuffer("pass"), public_value, block, key);
    EXPECT_EQ(public_value.GetSize(), 73u);
    EXPECT_EQ(block.GetSize(), 173u);
    manager::asymmetric_key_data* record = key.get_data();
    // Copied out now, because the record is deleted by the reset below and can no longer be asked.
    const ZHandle context = record->context;
    EXPECT_EQ(record->reference_count, 1);
    {
        asymmetric_ref copy(key);
        asymmetric_ref assigned;
        assigned = copy;
        // Reached through an alias, the assignment is still to itself but is not written as one,
        // which compilers may warn about.
        const auto& same = assigned;
        assigned = same; // self-assignment changes nothing
        // Three handles count here: key, copy and assigned. The last two let go at the end of the
        // block, which brings the count back to 1.
        EXPECT_EQ(record->reference_count, 3);
    }
    EXPECT_EQ(record->reference_count, 1);
    EXPECT_TRUE(context_is_open(context));
    // The test compares a difference, so it does not depend on what other records the manager
    // holds.
    const std::size_t records = crypto.count_records();
    key.reset();
    EXPECT_FALSE(key.is_set());
    // The last handle closed the key's library context at once.
    EXPECT_EQ(crypto.count_records(), records - 1);
    EXPECT_FALSE(context_is_open(context));
    EXPECT_EQ(Z_Close_Context(context), Z_ERROR_BAD_HANDLE);
}

TEST(CryptoManagerHandles, ChildRecordsKeepTheirParentKeyAlive)
{
    manager crypto(0);
    crypto.initialize_session();
    ClearBuffer public_value, block;
    asymmetric_ref parent;
    crypto.make_asymmetric_key(1, ClearBuffer("pass"), public_value, block, parent);
    const ZHandle context = parent.get_data()->context;
    symmetric_ref key = make_symmetric(crypto, parent);
    // The library's own key handle is saved so that its destruction can be checked after the
    // record is gone.
    const ZHandle library_key = key.get_data()->key;

    ZHandle state = Z_INVALID_HANDLE;
    ASSERT_EQ(Z_SHA1_Init(context, &state), Z_OK);
    hash_ref hash(crypto.new_hash_context_data(parent, state, true), &crypto, crypto.get_session_id());
    // Feeding data without finishing leaves an open hash state that the release has to deal with.
    ASSERT_EQ(Z_SHA1_Update(context, state, "secret", 6), Z_OK);

    // The caller's handle is gone, but the hash and the symmetric key still hold the parent, so
    // its context stays open.
    parent.reset();
    EXPECT_TRUE(context_is_open(context));
    // An unfinished hash is finished (into a zeroed scratch buffer) when released.
    hash.reset();
    // The state is gone although the context is still open, so it was ended on its own and not by
    // closing the context.
    EXPECT_EQ(Z_SHA1_Update(context, state, "x", 1), Z_ERROR_BAD_HANDLE);
    EXPECT_TRUE(context_is_open(context));
    // The last child goes, and the effect runs upward: the library key is destroyed, the parent's
    // count drops to zero and its context is closed.
    key.reset();
    EXPECT_EQ(Z_Destroy_Symmetric_Key(context, library_key), Z_ERROR_BAD_HANDLE);
    EXPECT_FALSE(context_is_open(context));
    EXPECT_EQ(crypto.count_records(), 0u);
}

TEST(CryptoManagerHandles, ClosingTheSessionDestroysEveryRecordWhateverItsCount)
{
    // Declared before the handles, so it is destroyed after them and is still there when they let
    // go.
    manager crypto(0);
    crypto.initialize_session();
    asymmetric_ref common;
    crypto.get_common_asymmetric_key(0, common);
    const ZHandle context = common.get_data()->context;
    symmetric_ref key = make_symmetric(crypto, common);
    symmetric_ref extra = key;
    // At least the common pair and its symmetric key. The manager may hold further records, so the
    // test sets no exact number.
    EXPECT_GE(crypto.count_records(), 2u);
    crypto.close_session();
    EXPECT_EQ(crypto.count_records(), 0u);
    EXPECT_FALSE(context_is_open(context));
    // Handles kept across the close only let go; resetting or destroying them
    // in a later session never touches the deleted records.
    crypto.initialize_session();
    // key still carries the old session id. extra is not reset and does the same through its
    // destructor while the new session is open.
    key.reset();
    asymmetric_ref replaced;
    crypto.get_common_asymmetric_key(0, replaced);
    // Assigning over a stale handle drops the old record without touching it and counts only the
    // new one.
    common = replaced;
    EXPECT_EQ(common.get_data()->reference_count, 3); // slot, replaced, common
}

TEST(CryptoManagerCommonKeys, MadeOncePerSessionAndFoundWithoutAnIndex)
{
    manager crypto(0);
    crypto.initialize_session();
    asymmetric_ref first, again, any;
    crypto.get_common_asymmetric_key(1, first);
    crypto.get_common_asymmetric_key(1, again);
    EXPECT_EQ(first.get_data(), again.get_data());
    EXPECT_EQ(first.get_data()->curve_index, 1);
    // With only the curve 1 key made, the query without an index returns it.
    crypto.get_common_asymmetric_key(any);
    EXPECT_EQ(any.get_data(), first.get_data());
    // This empties the manager's slots. first, again and any still hold the curve 1 record, yet
    // the next query must not find it.
    crypto.reset_common_asymmetric_keys();
    asymmetric_ref made;
    // With no common key made, the query without an index makes one for curve 0.
    crypto.get_common_asymmetric_key(made);
    EXPECT_EQ(made.get_data()->curve_index, 0);
    crypto.close_session();
    // A new session makes new common keys.
    crypto.initialize_session();
    asymmetric_ref next;
    crypto.get_common_asymmetric_key(next);
    EXPECT_EQ(next.get_data()->curve_index, 0);
    EXPECT_EQ(next.get_session(), crypto.get_session_id());
}

// The block is opened with direct library calls and not through the manager, so it must be
// readable with just the identity text and the passphrase.
TEST(CryptoManagerKeyPairs, ProtectedBlockReopensAndSignsForItsPublicValue)
{
    manager crypto(0);
    crypto.initialize_session();
    ClearBuffer public_value, block;
    asymmetric_ref key;
    const ClearBuffer passphrase("master key bytes");
    crypto.make_asymmetric_key(0, passphrase, public_value, block, key);

    ZHandle reopened = Z_INVALID_HANDLE;
    const std::uint32_t limits[11] = {};
    // 44 is the size of the limits in bytes, 11 entries of 4 bytes each.
    ASSERT_EQ(Z_Open_Context(limits, 44, nullptr, nullptr, 0, 0, nullptr, 0, &reopened), Z_OK);
    ASSERT_EQ(Z_Load_Context(reopened, manager::kIdentityText, 11, passphrase.GetData(), passphrase.GetSize(),
                             block.GetData(), block.GetSize()),
              Z_OK);
    const std::uint8_t digest[32] = {9, 8, 7};
    std::uint8_t signature[72];
    // Holds the buffer size going in and the signature's length coming out, which Z_Verify needs.
    std::uint32_t length = sizeof signature;
    ASSERT_EQ(Z_Sign(reopened, digest, 32, signature, &length), Z_OK);
    // The signature comes from the reopened context and is verified in the manager's own, which
    // ties the loaded private key to public_value.
    EXPECT_EQ(Z_Verify(key.get_data()->context, public_value.GetData(), public_value.GetSize(), digest, 32,
                       signature, length),
              Z_OK);
    EXPECT_EQ(Z_Close_Context(reopened), Z_OK);
}

// The setting is shared by the whole process, so the test must put the default back before it
// ends, or later tests would run under another value.
TEST(CryptoSettings, CommonKeyPassphraseDefaultsToTheBuiltInValueAndCanBeReplaced)
{
    ClearBuffer value;
    vellumcrest_crypto_settings::GetCommonKeyPassphrase(value);
    EXPECT_TRUE(value == ClearBuffer("DadovoZodod"));
    vellumcrest_crypto_settings::SetCommonKeyPassphrase(ClearBuffer("another"));
    vellumcrest_crypto_settings::GetCommonKeyPassphrase(value);
    EXPECT_TRUE(value == ClearBuffer("another"));
    // Common keys and curve contexts work under the configured value.
    {
        manager crypto(0);
        crypto.initialize_session();
        asymmetric_ref common;
        crypto.get_common_asymmetric_key(2, common);
        EXPECT_EQ(common.get_data()->public_value.GetSize(), 145u);
    }
    // An empty value restores the built-in passphrase instead of being stored as an empty one.
    vellumcrest_crypto_settings::SetCommonKeyPassphrase(ClearBuffer());
    vellumcrest_crypto_settings::GetCommonKeyPassphrase(value);
    EXPECT_TRUE(value == ClearBuffer("DadovoZodod"));
}

// The pattern of each case names the function that must detect the fault, so a failure raised
// somewhere else does not pass.
TEST(CryptoManagerDeath, BrokenPreconditionsAreFatal)
{
    const vc::test::FatalCase cases[] = {
        {"mode 2", [] { manager crypto(2); }, "vellumcrest_crypto_manager::vellumcrest_crypto_manager"},
        {"session opened twice",
         [] {
             manager crypto(0);
             crypto.initialize_session();
             crypto.initialize_session();
         },
         "vellumcrest_crypto_manager::initialize_session"},
        {"closing without a session", [] { manager(0).close_session(); },
         "vellumcrest_crypto_manager::close_session"},
        {"common key without a session",
         [] {
             manager crypto(0);
             asymmetric_ref key;
             crypto.get_common_asymmetric_key(0, key);
         },
         "vellumcrest_crypto_manager::get_common_asymmetric_key"},
        {"curve index 3",
         [] {
             manager crypto(0);
             crypto.initialize_session();
             asymmetric_ref key;
             // A session is open here, unlike in the case before, so the index is what is wrong.
             // Valid indexes are 0 to 2.
             crypto.get_common_asymmetric_key(3, key);
         },
         "vellumcrest_crypto_manager::get_common_asymmetric_key"},
        {"embedded context opened twice",
         [] {
             manager crypto(0);
             crypto.initialize_session();
             // The first request opens the context, so the direct call after it is the second
             // opening.
             crypto.get_embedded_context(0);
             crypto.open_embedded_context(0);
         },
         "vellumcrest_crypto_manager::open_embedded_context"},
        {"curve context without a session", [] { manager(0).get_embedded_context(0); },
         "vellumcrest_crypto_manager::get_embedded_context"},
        {"empty handle", [] { asymmetric_ref().get_data(); },
         "vellumcrest_crypto_manager::reference::get_data"},
        {"release below one",
         [] {
             manager crypto(0);
             crypto.initialize_session();
             ProtectedBuffer key;
             key.Set(4, "abcd");
             // The raw record is not put into a reference, so its count is still 0 when it is
             // released.
             auto* record = crypto.new_passphrase_key_data(ClearBuffer("salt"), 16384, key);
             // The current session id is passed, so this counts as a release within the live
             // session.
             crypto.remove_reference(record, crypto.get_session_id());
         },
         "vellumcrest_crypto_manager::remove_reference"},
    };
    vc::test::expect_fatal_cases(cases);
}

TEST(CryptoManagerDeath, AHandleOfAClosedSessionFailsTheSessionCheck)
{
    EXPECT_EXIT(
        {
            vc::test::log_to_stderr();
            manager crypto(0);
            crypto.initialize_session();
            asymmetric_ref kept;
            crypto.get_common_asymmetric_key(0, kept);
            crypto.close_session();
            crypto.initialize_session();
            crypto.check_reference(kept, "vellumcrest_crypto_manager::sign");
        },
        ::testing::ExitedWithCode(255), "Function: vellumcrest_crypto_manager::sign");
}

// Seeds of global values, an audit, a unique id, a version and a cached version
// (object_seed_files.h).
#include "engine/crypto/key_set_test_support.h"
#include "engine/objects/audits/vellumcrest_object_audit.h"
#include "engine/objects/audits/vellumcrest_object_unique_id.h"
#include "engine/objects/records/vellumcrest_global_values.h"
#include "engine/objects/versions/vellumcrest_cached_reconstructed_version.h"
#include "object_seed_files.h"
#include "support/test_crypto_session.h"
#include "version_test_support.h"

#include <gtest/gtest.h>

namespace object_seeds_test {

using vc::test::IsOk;
using vc::test::read_back_seed;
using vc::test::write_seed;
using vc::test::writing_seeds;

// The values set in the writing branch and those expected below belong together: change one side
// and the other must follow, and the seed must be written again.
TEST(ObjectSeeds, GlobalValuesOfAnOpenedDatabase)
{
    if (writing_seeds()) {
        vellumcrest_global_values values;
        values.database_type = vellumcrest_global_values::kClientDatabaseType;
        values.set_username("ann");
        values.set_officename("acme");
        // All eight bytes differ, so a cut-off value or a changed byte order cannot pass
        // unnoticed.
        values.magic_number = 0x1122334455667788;
        // The three timestamps differ from each other, so fields read in the wrong order are
        // caught.
        values.last_known_user_timestamp = 1700000000;
        values.last_known_object_timestamp = 1700000100;
        values.last_known_object_private_data_timestamp = 1700000200;
        values.office_data_signers = {"olga"};
        write_seed("global_values", values);
    }
    const auto values = read_back_seed<vellumcrest_global_values>("global_values");
    ASSERT_NE(values, nullptr);
    // Compared with the number instead of the constant, so a seed rewritten after
    // kClientDatabaseType changed its value fails here.
    EXPECT_EQ(values->database_type, 1u);
    EXPECT_EQ(values->get_username(), "ann");
    EXPECT_EQ(values->get_officename(), "acme");
    EXPECT_EQ(values->magic_number, 0x1122334455667788u);
    EXPECT_EQ(values->last_known_user_timestamp, 1700000000u);
    EXPECT_EQ(values->last_known_object_timestamp, 1700000100u);
    EXPECT_EQ(values->last_known_object_private_data_timestamp, 1700000200u);
    EXPECT_EQ(values->office_data_signers, std::vector<std::string>{"olga"});
}

TEST(ObjectSeeds, SignedAuditOfAShareListChange)
{
    if (writing_seeds()) {
        vc::test::KeySetSession s;
        vellumcrest_key_set& keys = s.key_set("ann", 0, -1);
        vellumcrest_object_audit audit;
        audit.set(vellumcrest_audit_action::modify_share_list, "ann", vellumcrest_object_audit::kNoVersion,
                  4);
        // Removing bob's old word and adding a new one expresses a change of his share. Together
        // with cy's addition that makes the two additions and one removal expected below.
        audit.get_share_list_change().remove(1, "bob");
        audit.get_share_list_change().add(499, "bob");
        audit.get_share_list_change().add(1, "cy");
        // Signing comes after the share-list change is filled in, because the signature covers it;
        // an entry added later would make the signature invalid.
        audit.sign(s.crypto, {"ann", "office", 0, 0, keys.get_signing_key(s.crypto, s.signing_master)});
        // The time is not part of the signed data, so it can be set after signing.
        audit.set_time(1700000300);
        write_seed("object_audit", audit);
    }
    const auto audit = read_back_seed<vellumcrest_object_audit>("object_audit");
    ASSERT_NE(audit, nullptr);
    const auto description = audit->describe();
    EXPECT_EQ(description.action_text, "Modify Share List");
    // An audit made with kNoVersion describes its version as empty text.
    EXPECT_EQ(description.version_text, "");
    EXPECT_EQ(description.time, 1700000300);
    EXPECT_EQ(description.user_name, "ann");
    EXPECT_EQ(audit->get_sequence_number(), 4u);
    EXPECT_EQ(audit->get_share_list_change().get_addition_count(), 2);
    EXPECT_EQ(audit->get_share_list_change().get_removal_count(), 1);
    EXPECT_TRUE(audit->get_signature().is_set);
    EXPECT_EQ(audit->get_signature().signer_user_name, "ann");
}

TEST(ObjectSeeds, UniqueIdOfAFileInAFolder)
{
    vc::test::CryptoSession session;
    vellumcrest_object_unique_id expected;
    // Calculated on every run and not just when writing, since it is also the expected value. The
    // comparison below shows that a new session still arrives at the stored id from the same three
    // names.
    expected.calculate(0, session.crypto(), {"acme", "\\reports\\", "q3.txt"});
    if (writing_seeds())
        write_seed("object_unique_id", expected);
    const auto id = read_back_seed<vellumcrest_object_unique_id>("object_unique_id");
    ASSERT_NE(id, nullptr);
    EXPECT_TRUE(id->is_equal(expected));
    EXPECT_TRUE(IsOk(id->check_well_formed()));
}

TEST(ObjectSeeds, CompleteDeltaVersionSignedByItsUploader)
{
    if (writing_seeds()) {
        vc::test::VersionUsers users;
        // The parent comes first because version 2 is made from it, and it must stay alive during
        // that call.
        const auto parent = users.uploaded(1, nullptr);
        write_seed("object_version", *users.uploaded(2, parent.get(), 700));
    }
    const auto version = read_back_seed<vellumcrest_object_version>("object_version");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->get_version_id(), 2u);
    EXPECT_EQ(version->get_parent_version_id(), 1u);
    // The offset is not passed in above; it results from uploading version 2 on top of its parent.
    // With 700 bytes from offset 1000, the version's data ends at 1700.
    EXPECT_EQ(version->get_datastream_offset(), 1000);
    EXPECT_EQ(version->get_datastream_size(), 700);
    EXPECT_EQ(version->get_synchronized_datastream_size(), 700);
    EXPECT_TRUE(version->is_complete());
    // Keys and encrypted bytes differ each time the seed is made, so only their presence can be
    // checked, not their content.
    EXPECT_NE(version->get_encrypted_metadata().GetSize(), 0u);
    EXPECT_NE(version->get_wrapped_datastream_key().GetSize(), 0u);
    EXPECT_EQ(version->get_metadata_signature().signer_user_name, "ann");
    EXPECT_EQ(version->get_datastream_signature().signer_user_name, "ann");
}

TEST(ObjectSeeds, CompleteCachedReconstructedVersion)
{
    if (writing_seeds()) {
        vc::test::VersionUsers users;
        vellumcrest_cached_reconstructed_version cached;
        // Both 32-bit halves are nonzero: an id cut to 32 bits would read back as 2 and fail.
        cached.object_id = 0x0000000100000002u;
        cached.version_id = 3;
        vellumcrest_cached_reconstructed_version::symmetric_key key;
        cached.generate_datastream_key(users.crypto, *users.ann, key);
        // The text is exactly 16 characters long, so the given length leaves out the terminating
        // zero.
        cached.iv = ClearBuffer(16, "sixteen IV bytes");
        cached.stored_size = 65536;
        cached.complete = true;
        // What is stored through set_buffer is read back through get_closing_value at the end of
        // the test.
        cached.set_buffer(ClearBuffer("closing value of the cache file"));
        write_seed("cached_reconstructed_version", cached);
    }
    const auto cached =
        read_back_seed<vellumcrest_cached_reconstructed_version>("cached_reconstructed_version");
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->object_id, 0x0000000100000002u);
    EXPECT_EQ(cached->version_id, 3u);
    // Nothing in the writing branch sets the index directly; it is a result of generating the key
    // for ann.
    EXPECT_EQ(cached->get_key_index(), 1);
    EXPECT_EQ(cached->stored_size, 65536);
    EXPECT_TRUE(cached->complete);
    EXPECT_TRUE(cached->get_closing_value() == ClearBuffer("closing value of the cache file"));
}

} // namespace object_seeds_test

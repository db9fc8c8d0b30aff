// The verifications a session's signature checks remember and keep in the
// local database: a later session checks the same records without a
// public-key operation, a record whose signed bytes, signature or signer's
// key changed is verified in full (and refused when forged), and the checks
// ahead on several threads decide as the one-by-one check does.
#include "change_builders_support.h"

#include "engine/objects/users/vellumcrest_user.h"

#include <functional>

namespace vc::test {
namespace {

// A key lifetime of 0 months has expired alice's key: the checks are the
// plain ones, which remember nothing in the records themselves, so the
// kept verifications are all a later session has.
constexpr std::int32_t kPlainChecks = 0;
constexpr unsigned kThreads = 4;

class VerifiedSignaturesTest : public ChangeBuildersTest
{
public:
    std::vector<std::uint64_t> make_objects(int count)
    {
        std::vector<std::uint64_t> ids;
        for (int i = 0; i < count; ++i) {
            ids.push_back(create_object("document " + std::to_string(i)));
            add_complete_version(ids.back(), "first");
        }
        return ids;
    }

    // A new session over the same files: records read again, nothing checked.
    void reopen()
    {
        database_.close();
        ASSERT_TRUE(IsOk(database_.open_database(folder_.base(), kType, kOffice, kUser, false)));
        act_as(kUser);
    }

    vc::Status check(std::uint64_t id, std::int32_t key_lifetime = kPlainChecks)
    {
        vellumcrest_object_info info;
        return info_of(id, false, vellumcrest_object_info::kAll, info, key_lifetime);
    }

    std::uint64_t public_key_checks() const { return session_.crypto.get_public_key_verification_count(); }

    void write(vellumcrest_object& object)
    {
        database_.begin_transaction();
        database_.write_object(object);
        database_.commit_transaction();
    }
};

TEST_F(VerifiedSignaturesTest, ALaterSessionChecksKeptVerificationsWithoutPublicKeyOperations)
{
    const std::vector<std::uint64_t> ids = make_objects(3);
    reopen();
    const std::uint64_t before = public_key_checks();
    for (const std::uint64_t id : ids)
        ASSERT_TRUE(IsOk(check(id)));
    EXPECT_GT(public_key_checks(), before);
    const std::size_t remembered = database_.verified_signature_count();
    EXPECT_GT(remembered, 0u);

    // In the same session a record object already checked is not checked again.
    const std::uint64_t checked = public_key_checks();
    for (const std::uint64_t id : ids)
        ASSERT_TRUE(IsOk(check(id)));
    EXPECT_EQ(public_key_checks(), checked);

    // Not kept, the next session verifies again; kept, the one after needs
    // no public-key operation.
    reopen();
    std::uint64_t start = public_key_checks();
    for (const std::uint64_t id : ids)
        ASSERT_TRUE(IsOk(check(id)));
    EXPECT_GT(public_key_checks(), start);
    database_.keep_verified_signatures(crypto());
    reopen();
    start = public_key_checks();
    for (const std::uint64_t id : ids)
        ASSERT_TRUE(IsOk(check(id)));
    EXPECT_EQ(public_key_checks(), start);
    EXPECT_EQ(database_.verified_signature_count(), remembered);
}

TEST_F(VerifiedSignaturesTest, ARecordChangedAfterItsVerificationWasKeptIsVerifiedAgainAndAForgeryRefused)
{
    using Tamper = std::function<void(VerifiedSignaturesTest&, std::uint64_t)>;
    struct Case
    {
        const char* name;
        Tamper tamper;
        bool authentic;
    };
    const Case cases[] = {
        {"the same record written again",
         [](VerifiedSignaturesTest& t, std::uint64_t id) { t.write(*t.stored(id)); }, true},
        {"a signed byte of the header",
         [](VerifiedSignaturesTest& t, std::uint64_t id) {
             auto forged = t.stored(id);
             forged->encrypted_header().GetData()[0] ^= 0x01;
             t.write(*forged);
         },
         false},
        {"a byte of the share list's signature",
         [](VerifiedSignaturesTest& t, std::uint64_t id) {
             auto forged = t.stored(id);
             forged->share_list_signature().signature.GetData()[3] ^= 0x01;
             t.write(*forged);
         },
         false},
        // Last: every later object would be signed by a forged signer.
        {"the signer's public key",
         [](VerifiedSignaturesTest& t, std::uint64_t) {
             auto alice = t.database_.find_safe_user(kUser);
             alice->get_key_set(0).signing_public_key = t.person("bob").get_key_set(0).signing_public_key;
             t.database_.begin_transaction();
             t.database_.write_user(*alice);
             t.database_.commit_transaction();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t id = make_objects(1).front();
        reopen();
        ASSERT_TRUE(IsOk(check(id)));
        database_.keep_verified_signatures(crypto());
        c.tamper(*this, id);
        reopen();

        const std::uint64_t before = public_key_checks();
        const vc::Status status = check(id);
        EXPECT_EQ(status.is_ok(), c.authentic) << status.reason();
        EXPECT_EQ(public_key_checks() == before, c.authentic);
        EXPECT_EQ(database_.fetch_verified_object(crypto(), id, kPlainChecks).is_ok(), c.authentic);
        // A refusal is remembered by nothing: the next check refuses again.
        EXPECT_EQ(check(id).is_ok(), c.authentic);
    }
}

TEST_F(VerifiedSignaturesTest, WhatThisUserSignedHereIsCheckedWithoutPublicKeyOperationsAndNothingElse)
{
    using Make = std::function<std::uint64_t(VerifiedSignaturesTest&)>;
    struct Case
    {
        const char* name;
        Make make;
        bool authentic;
        bool verified_in_full;
    };
    const Case cases[] = {
        {"created and uploaded here", [](VerifiedSignaturesTest& t) { return t.make_objects(1).front(); },
         true, false},
        {"locked by another user",
         [](VerifiedSignaturesTest& t) {
             const std::uint64_t id = t.make_objects(1).front();
             t.lock_by_bob(id);
             return id;
         },
         true, true},
        {"created here, a signed byte of the header changed afterwards",
         [](VerifiedSignaturesTest& t) {
             const std::uint64_t id = t.make_objects(1).front();
             auto forged = t.stored(id);
             forged->encrypted_header().GetData()[0] ^= 0x01;
             t.write(*forged);
             return id;
         },
         false, true},
    };
    for (const std::int32_t key_lifetime : {kPlainChecks, -1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (key_lifetime == kPlainChecks ? ", plain" : ", caching"));
            const std::uint64_t id = c.make(*this);
            const std::uint64_t before = public_key_checks();
            const vc::Status status = check(id, key_lifetime);
            EXPECT_EQ(status.is_ok(), c.authentic) << status.reason();
            EXPECT_EQ(public_key_checks() > before, c.verified_in_full);
        }
    }
}

TEST_F(VerifiedSignaturesTest, ChecksAheadOnSeveralThreadsDecideAsTheChecksOfUse)
{
    for (const std::int32_t key_lifetime : {kPlainChecks, -1}) {
        SCOPED_TRACE(key_lifetime == kPlainChecks ? "plain checks" : "caching checks");
        std::vector<std::uint64_t> ids = make_objects(9);
        auto forged = stored(ids[4]);
        forged->encrypted_header().GetData()[0] ^= 0x01;
        write(*forged);
        ids.push_back(999); // not stored
        reopen();

        database_.check_object_signatures_ahead(crypto(), key_lifetime, ids, kThreads);
        const std::uint64_t after_ahead = public_key_checks();
        for (const std::uint64_t id : ids) {
            SCOPED_TRACE(id);
            const bool authentic = id != ids[4] && id != 999;
            EXPECT_EQ(check(id, key_lifetime).is_ok(), authentic);
        }
        // Only the forgery is verified again (and refused) when it is used.
        EXPECT_GT(public_key_checks(), after_ahead);
        const std::uint64_t refused = public_key_checks();
        for (const std::uint64_t id : ids)
            if (id != ids[4] && id != 999)
                ASSERT_TRUE(IsOk(check(id, key_lifetime)));
        EXPECT_EQ(public_key_checks(), refused);
    }
}

TEST_F(VerifiedSignaturesTest, ABatchWhoseFirstChecksAreKeptVerifiesTheRestAheadAndKeepsThemAll)
{
    for (const std::int32_t key_lifetime : {kPlainChecks, -1}) {
        SCOPED_TRACE(key_lifetime == kPlainChecks ? "plain checks" : "caching checks");
        std::vector<std::uint64_t> ids = make_objects(4);
        reopen();
        database_.check_object_signatures_ahead(crypto(), key_lifetime, ids, kThreads);
        database_.keep_verified_signatures(crypto());
        // Kept ones first, then records this session has never verified.
        for (const std::uint64_t id : make_objects(5))
            ids.push_back(id);
        reopen();

        const std::uint64_t before = public_key_checks();
        database_.check_object_signatures_ahead(crypto(), key_lifetime, ids, kThreads);
        EXPECT_GT(public_key_checks(), before) << "the new records are verified ahead";
        const std::uint64_t after_ahead = public_key_checks();
        for (const std::uint64_t id : ids)
            ASSERT_TRUE(IsOk(check(id, key_lifetime)));
        EXPECT_EQ(public_key_checks(), after_ahead) << "every record passed ahead, kept or not";
    }
}

} // namespace
} // namespace vc::test

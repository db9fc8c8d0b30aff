// The office data and the share groups: their digests against known bytes,
// signing, and the checks of what the server sends, which refuse with the
// logged reason and never end the process.
#include "engine/foundation/utilities/vellumcrest_little_endian.h"
#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "object_test_support.h"
#include "support/fatal_cases.h"
#include "support/key_session.h"
#include "support/log_capture.h"
#include "support/share_list_samples.h"
#include "support/status_assertions.h"
#include "support/test_user_source.h"
#include "support/test_users.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <functional>
#include <string>

namespace office_records_test {

using namespace vc::test;

namespace {

using manager = vellumcrest_crypto_manager;

// Words enter the digests with the low byte first: 4095 becomes FF 0F 00 00 and 0x01020304 becomes
// 04 03 02 01.
Bytes le32(std::uint32_t value)
{
    Bytes bytes(4);
    vc::store_le32(bytes.data(), value);
    return bytes;
}

// Only the characters, without a length or a closing zero, because that is how the names and the
// policy are fed to the digests.
Bytes text(const std::string& value)
{
    return Bytes(value.begin(), value.end());
}

Bytes bytes_of(const ClearBuffer& buffer)
{
    return Bytes(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

Bytes digest(const EVP_MD* kind, const Bytes& input)
{
    // The buffer starts at the largest size OpenSSL can return and is cut to the length reported:
    // 20 bytes for SHA-1, and 32, 48 or 64 for the SHA-2 kinds used here. Calling OpenSSL directly
    // gives an expected value that doesn't depend on the crypto manager under test.
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    EVP_Digest(input.data(), input.size(), out.data(), &length, kind, nullptr);
    out.resize(length);
    return out;
}

// What the server hands on: the record written and read back.
template <class T> std::unique_ptr<T> received(T& record)
{
    // Working on a record that was read back shows that the signature and the signed fields
    // survive storage. In-memory state that is not written can't help the check to pass.
    std::unique_ptr<T> read;
    EXPECT_TRUE(IsOk(read_object_bytes(object_bytes(record), read)));
    return read;
}

std::unique_ptr<vellumcrest_share_group> make_group(const std::string& name, bool covered,
                                                    const share_entries& members)
{
    // The group comes without a signature of its own. Tests that need one call sign() on it or on
    // the set it belongs to.
    auto group = std::make_unique<vellumcrest_share_group>();
    group->set_name(name);
    group->set_covered(covered);
    group->get_members() = make_share_list(members);
    return group;
}

// Groups a and b covered, c signed on its own.
std::unique_ptr<vellumcrest_share_groups> make_groups()
{
    // The set must be marked valid, because signing an invalid one is fatal. Tests address the
    // groups by position: 0 and 1 are covered, 2 is not.
    auto groups = std::make_unique<vellumcrest_share_groups>();
    groups->set_valid(true);
    groups->add_share_group(make_group("a", true, {{"ann", 1}}));
    groups->add_share_group(make_group("b", true, {{"bob", 4095}, {"cy", 1}}));
    groups->add_share_group(make_group("c", false, {{"dan", 3}}));
    return groups;
}

// The stored form of a share-group set, which may hold what the record
// itself never would: a null group.
class ShareGroupsLayout : public vellumcrest_serialized_object
{
public:
    // Answers with the tag of the real class, so that the reader builds a vellumcrest_share_groups
    // from these bytes. The class version has to stay one that the real class accepts, or the read
    // would be refused for another reason.
    std::uint32_t get_class_tag() const override { return vellumcrest_share_groups::kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& serializer) override
    {
        // The fields must be written in the order in which the real class reads them: valid flag,
        // groups, signature. If that class gains or moves a field, this method has to follow.
        serializer.bufferize(valid);
        serializer.bufferize(groups);
        serializer.bufferize(static_cast<vellumcrest_serialized_object&>(signature));
    }

    // Valid by default, so that the null group is the only thing about the record that can be
    // refused.
    bool valid = true;
    std::vector<std::unique_ptr<vellumcrest_share_group>> groups;
    vellumcrest_digital_signature signature;
};

// The tests depend on these values: the number 7 is read back after a copy, and the text is
// searched for in the stored bytes.
vellumcrest_office_data make_office_data()
{
    vellumcrest_office_data data;
    data.set_policy(7, ClearBuffer("policy bytes"));
    return data;
}

} // namespace

TEST(OfficeData, ANewRecordHoldsNoPolicyAndResetAndCopyKeepTheFormat)
{
    const Bytes minus_one = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
    const Bytes zero_time(8, 0x00);
    const Bytes empty_buffer = {0x59, 0x02, 0x00, 0x00};
    const Bytes empty_signature = concat({{0x1A, 0x02, 0x00, 0x01, 0x00, 0x01, 0x00}, // not set, no names
                                          minus_one,
                                          {0x00}, // key index -1, kind 0
                                          zero_time,
                                          empty_buffer,
                                          minus_one,
                                          empty_buffer});
    // The whole record comes to 46 bytes: 2 + 1 + 5 + 4 for the fields before the signature and 34
    // for the empty signature. It serves as the reference for a new record, a reset one and a
    // target overwritten with an empty one.
    const Bytes new_record = concat({{0x53, 0x02}, {0x00}, minus_one, empty_buffer, empty_signature});

    vellumcrest_office_data data;
    EXPECT_FALSE(data.is_present());
    EXPECT_EQ(data.get_record_number(), vellumcrest_record::kNotStored);
    EXPECT_EQ(object_bytes(data), new_record);

    vellumcrest_office_data filled = make_office_data();
    vellumcrest_office_data copy;
    // copy() writes from the object it is called on into its argument. Comparing the stored bytes
    // afterwards covers the policy and the signature fields as well as the number.
    filled.copy(copy);
    EXPECT_TRUE(copy.is_present());
    EXPECT_EQ(copy.get_policy_number(), 7);
    EXPECT_EQ(object_bytes(copy), object_bytes(filled));
    filled.reset();
    // A reset must restore the number to -1 and empty the policy. Comparing against the bytes of a
    // new record also finds a field that reset() forgot.
    EXPECT_EQ(object_bytes(filled), new_record);
    // Copying a record without policy empties the target.
    data.copy(copy);
    EXPECT_EQ(object_bytes(copy), new_record);
}

TEST(OfficeData, DigestIsSha1OfTheNumberAndThePolicy)
{
    KeySession session;
    // The cases cover the edges of the input. For -1 with an empty policy just FF FF FF FF is
    // hashed, 0 shows that a zero number is still fed, and 0x01020304 would give another digest if
    // the byte order changed.
    const struct
    {
        std::int32_t number;
        const char* policy;
    } cases[] = {{-1, ""}, {0, "p"}, {7, "policy bytes"}, {0x01020304, "a longer policy of several words"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        vellumcrest_office_data data;
        data.set_policy(c.number, ClearBuffer(c.policy));
        ClearBuffer hash;
        data.calculate_hash(session.crypto, hash);
        EXPECT_EQ(bytes_of(hash),
                  digest(EVP_sha1(), concat({le32(static_cast<std::uint32_t>(c.number)), text(c.policy)})));
    }
}

TEST(ShareGroups, DigestsFeedNameCoveredByteAndMembersDigest)
{
    KeySession session;
    auto groups = make_groups();
    // Each group as fed: name, covered byte, list timestamp, then each
    // member's name and word.
    const Bytes a = concat({text("a"), {0x01}, le32(0), text("ann"), le32(1)});
    const Bytes b = concat({text("b"), {0x01}, le32(0), text("bob"), le32(4095), text("cy"), le32(1)});
    const Bytes c = concat({text("c"), {0x00}, le32(0), text("dan"), le32(3)});

    ClearBuffer out;
    groups->calculate_digest(session.crypto, out);
    // The plain digest takes in all three groups, covered or not, and is SHA-1. The hash used for
    // signing differs on both points.
    EXPECT_EQ(bytes_of(out), digest(EVP_sha1(), concat({a, b, c})));
    // The level selects the hash, from SHA-256 for 0 to SHA-512 for 2.
    const struct
    {
        std::int32_t level;
        const EVP_MD* kind;
    } curves[] = {{0, EVP_sha256()}, {1, EVP_sha384()}, {2, EVP_sha512()}};
    for (const auto& curve : curves) {
        SCOPED_TRACE(curve.level);
        groups->calculate_covered_hash(session.crypto, curve.level, out);
        // Only a and b are fed here, in the order of the set. Group c is left out because it is
        // not covered, and it gets a hash of its own below from the same kind of input.
        EXPECT_EQ(bytes_of(out), digest(curve.kind, concat({a, b})));
        groups->get_share_groups()[2]->calculate_hash(session.crypto, curve.level, out);
        EXPECT_EQ(bytes_of(out), digest(curve.kind, c));
    }
}

TEST(ShareGroups, SigningCoversTheCoveredGroupsInTheSetSignatureAndSignsTheOthersAlone)
{
    KeySession session;
    // Two key sets, so that the index 1 expected below can only come from choosing the newest.
    // With one set, the newest and the first would be the same.
    auto officer = make_user_with_keys(session.crypto, "officer", "officer pass phrase", 2);
    auto groups = make_groups();
    // A covered group's own signature goes when the set is signed.
    groups->get_share_groups()[0]->sign(session.crypto, *officer);
    groups->sign(session.crypto, *officer);

    const auto& signed_groups = groups->get_share_groups();
    // Signing the set empties the signatures of the covered groups, including the one just made
    // for group 0, and signs the uncovered group separately.
    EXPECT_FALSE(signed_groups[0]->get_signature().is_set);
    EXPECT_FALSE(signed_groups[1]->get_signature().is_set);
    EXPECT_TRUE(signed_groups[2]->get_signature().is_set);
    const vellumcrest_digital_signature& set_signature = groups->get_signature();
    EXPECT_TRUE(set_signature.is_set);
    EXPECT_EQ(set_signature.signer_user_name, "officer");
    EXPECT_EQ(set_signature.signer_office_name, kTestOffice);
    EXPECT_EQ(set_signature.key_index, 1);
    EXPECT_EQ(set_signature.kind, 0);
    EXPECT_EQ(signed_groups[2]->get_signature().key_index, 1);
    // The addresses are compared, not the contents: a covered group must lead to the signature
    // object of the set, an uncovered one to its own. The returned reference therefore stays good
    // only while the set and its groups do.
    EXPECT_EQ(&groups->get_share_group_signature(0), &set_signature);
    EXPECT_EQ(&groups->get_share_group_signature(1), &set_signature);
    EXPECT_EQ(&groups->get_share_group_signature(2), &signed_groups[2]->get_signature());

    TestUserSource users;
    users.add(*officer);
    auto from_server = received(*groups);
    ASSERT_NE(from_server, nullptr);
    // The last argument asks for the uncovered groups to be checked as well, so this one call goes
    // through both the set signature and that of group c.
    EXPECT_TRUE(IsOk(from_server->verify_signature(session.crypto, users, "officer", true)));
}

TEST(ShareGroups, ChangesAfterSigningAreRefusedByTheSignatureThatCoversThem)
{
    KeySession session;
    auto officer = make_user_with_keys(session.crypto, "officer", "officer pass phrase");
    TestUserSource users;
    users.add(*officer);
    auto groups = make_groups();
    groups->sign(session.crypto, *officer);
    // Each case reads its own set from these bytes, so that a change made for one case can't carry
    // over into the next.
    const Bytes signed_bytes = object_bytes(*groups);

    // The middle case is accepted although group c was changed: with check_uncovered false,
    // success says nothing about the uncovered groups. A caller who relies on one of those must
    // ask for the full check.
    const struct
    {
        const char* what;
        int group;
        bool check_uncovered;
        const char* refusal; // null: accepted
    } cases[] = {
        {"a covered group's members", 1, false,
         "vellumcrest_share_groups::verify_signature: invalid signature"},
        {"an uncovered group's members, set only", 2, false, nullptr},
        {"an uncovered group's members", 2, true,
         "vellumcrest_share_group::verify_signature: invalid signature"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<vellumcrest_share_groups> changed;
        ASSERT_TRUE(IsOk(read_object_bytes(signed_bytes, changed)));
        // Only members change, so the signatures stay where they were.
        const_cast<vellumcrest_share_group&>(*changed->get_share_groups()[static_cast<std::size_t>(c.group)])
            .get_members()
            .set_share("eve", 1);
        LogCapture log;
        const vc::Status status =
            changed->verify_signature(session.crypto, users, "officer", c.check_uncovered);
        if (c.refusal == nullptr) {
            EXPECT_TRUE(IsOk(status));
        } else {
            EXPECT_TRUE(IsRefused(status, c.refusal));
            EXPECT_TRUE(log.contains(c.refusal));
        }
    }
}

// Each signed record kind checked against the same signers: the right one,
// a name the caller did not expect, a signer the users lack, and users whose
// record of that name has fewer or other keys.
TEST(OfficeSignatures, ChecksRefuseWithTheLoggedReasonAndNeverEndTheProcess)
{
    KeySession session;
    auto& crypto = session.crypto;
    auto officer = make_user_with_keys(crypto, "officer", "officer pass phrase", 2);
    // Three records share the name "officer". The signatures below are made with key index 1,
    // which this record with a single key set doesn't have; the next record has that index, but
    // with keys that didn't make the signature.
    auto older = make_user_with_keys(crypto, "officer", "older pass phrase", 1);
    auto impostor = make_user_with_keys(crypto, "officer", "impostor pass phrase", 2);

    using check = std::function<vc::Status(const TestUserSource&, std::string_view expected)>;
    auto office_data = std::make_shared<vellumcrest_office_data>(make_office_data());
    office_data->sign(crypto, *officer);
    auto group = std::shared_ptr<vellumcrest_share_group>(make_group("c", false, {{"dan", 3}}));
    group->sign(crypto, *officer);
    std::shared_ptr<vellumcrest_share_groups> groups = make_groups();
    groups->sign(crypto, *officer);
    // The lambdas hold their record through a shared_ptr, because std::function needs something it
    // can copy and a unique_ptr can't be copied. Each record has been through storage once, as if
    // it came from the server.
    const struct
    {
        const char* function;
        check verify;
    } kinds[] = {
        {"vellumcrest_office_data::verify_signature",
         [&, data = std::shared_ptr(received(*office_data))](const TestUserSource& users,
                                                             std::string_view expected) {
             return data->verify_signature(crypto, users, expected);
         }},
        {"vellumcrest_share_group::verify_signature",
         [&, read = std::shared_ptr(received(*group))](const TestUserSource& users,
                                                       std::string_view expected) {
             return read->verify_signature(crypto, users, expected);
         }},
        {"vellumcrest_share_groups::verify_signature",
         [&, read = std::shared_ptr(received(*groups))](const TestUserSource& users,
                                                        std::string_view expected) {
             return read->verify_signature(crypto, users, expected, true);
         }},
    };

    // An empty expected name accepts any signer. The reasons follow the order of the check: the
    // expected name, the user's record, the key index and then the signature itself. With three
    // kinds of record, the six cases make 18 checks.
    const struct
    {
        const char* what;
        vellumcrest_user* held; // the users' record of "officer"; null: none
        const char* expected;
        const char* reason; // null: accepted
    } cases[] = {
        {"the expected signer", officer.get(), "officer", nullptr},
        {"any signer", officer.get(), "", nullptr},
        {"another expected signer", officer.get(), "bob", "invalid user"},
        {"a signer the users lack", nullptr, "", "user not found"},
        {"a key index the signer lacks", older.get(), "officer", "invalid key index"},
        {"other keys under the signer's name", impostor.get(), "officer", "invalid signature"},
    };
    for (const auto& kind : kinds) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kind.function) + ", " + c.what);
            TestUserSource users;
            if (c.held != nullptr)
                users.add(*c.held);
            LogCapture log;
            const vc::Status status = kind.verify(users, c.expected);
            if (c.reason == nullptr) {
                EXPECT_TRUE(IsOk(status));
                // An accepted record must not log anything, so a line in the log can be taken as a
                // refusal.
                EXPECT_TRUE(log.messages().empty());
                continue;
            }
            const std::string line = std::string(kind.function) + ": " + c.reason;
            EXPECT_TRUE(IsRefused(status, line));
            EXPECT_TRUE(log.contains(line));
            if (std::string(c.reason) == "invalid user") {
                // The name in the signature is compared with the expected one before any user is
                // looked up. A record with an unexpected signer therefore causes no fetch.
                EXPECT_EQ(users.fetches, 0);
            }
        }
    }
}

// What the server may send in a signed set beyond what our own signing
// writes: a covered group that still carries an own signature, and uncovered
// groups whose own signature is another signer's or names no key set.
TEST(ShareGroups, TheSetCheckEmptiesCoveredSignaturesAndHoldsUncoveredOnesToTheExpectedSigner)
{
    KeySession session;
    auto officer = make_user_with_keys(session.crypto, "officer", "officer pass phrase");
    // The deputy is a real user with keys and is added to the source below. Its signature is good
    // in itself, so the refusal can only come from the name not being the expected one.
    auto deputy = make_user_with_keys(session.crypto, "deputy", "deputy pass phrase");
    auto groups = make_groups();
    groups->sign(session.crypto, *officer);
    const Bytes signed_bytes = object_bytes(*groups);

    const struct
    {
        const char* what;
        std::function<void(vellumcrest_share_group& covered, vellumcrest_share_group& uncovered)> change;
        const char* refusal; // null: accepted
    } cases[] = {
        {"a covered group with a stray own signature",
         [&](vellumcrest_share_group& covered, vellumcrest_share_group&) {
             // Accepted, although the stray signature is by someone else. It is emptied during the
             // check and plays no part, since the set signature speaks for this group.
             covered.sign(session.crypto, *deputy);
         },
         nullptr},
        {"an uncovered group signed by another signer",
         [&](vellumcrest_share_group&, vellumcrest_share_group& uncovered) {
             uncovered.sign(session.crypto, *deputy);
         },
         "vellumcrest_share_group::verify_signature: invalid user"},
        {"an uncovered group's key index beyond the signer's",
         [](vellumcrest_share_group&, vellumcrest_share_group& uncovered) {
             // The officer has one key set here, so 0 is the only valid index and 1 is the first
             // one past the end.
             uncovered.get_signature().key_index = 1;
         },
         "vellumcrest_share_group::verify_signature: invalid key index"},
        {"an uncovered group's negative key index",
         [](vellumcrest_share_group&, vellumcrest_share_group& uncovered) {
             // The index is signed and arrives with the record, so the check needs a lower bound
             // too. -1 is also what an unset signature holds.
             uncovered.get_signature().key_index = -1;
         },
         "vellumcrest_share_group::verify_signature: invalid key index"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<vellumcrest_share_groups> changed;
        ASSERT_TRUE(IsOk(read_object_bytes(signed_bytes, changed)));
        const auto& read_groups = changed->get_share_groups();
        c.change(*read_groups[0], *read_groups[2]);
        TestUserSource users;
        users.add(*officer);
        users.add(*deputy);
        LogCapture log;
        const vc::Status status = changed->verify_signature(session.crypto, users, "officer", true);
        if (c.refusal == nullptr) {
            EXPECT_TRUE(IsOk(status));
            // Verifying is not a pure read: it clears the own signatures of covered groups in the
            // set it is called on. Code that wants to look at such a signature has to do so before
            // the check.
            EXPECT_FALSE(read_groups[0]->get_signature().is_set) << "emptied before the set was digested";
        } else {
            EXPECT_TRUE(IsRefused(status, c.refusal));
            EXPECT_TRUE(log.contains(c.refusal));
        }
    }
}

TEST(OfficeSignatures, RecordsWithoutDataAreRefusedWithoutALogLine)
{
    KeySession session;
    TestUserSource users;
    LogCapture log;
    vellumcrest_office_data data;
    // A record that holds nothing is refused quietly: no log line and no user fetched. Callers
    // can't expect to find a reason in the log in this case.
    EXPECT_FALSE(data.verify_signature(session.crypto, users));
    vellumcrest_share_groups groups;
    EXPECT_FALSE(groups.verify_signature(session.crypto, users, "", true));
    EXPECT_TRUE(log.messages().empty());
    EXPECT_EQ(users.fetches, 0);
}

TEST(OfficeData, APolicyChangedAfterSigningIsRefused)
{
    KeySession session;
    auto officer = make_user_with_keys(session.crypto, "officer", "officer pass phrase");
    TestUserSource users;
    users.add(*officer);
    vellumcrest_office_data data = make_office_data();
    data.sign(session.crypto, *officer);
    Bytes stored = object_bytes(data);
    const Bytes policy = text("policy bytes");
    // The policy is stored as plain bytes, so it can be found in the record and altered in place.
    // Turning the first "p" into "P" keeps the length, which lets the record read normally and
    // leaves the signature as the only thing that fails.
    const auto at = std::search(stored.begin(), stored.end(), policy.begin(), policy.end());
    ASSERT_NE(at, stored.end());
    *at = 'P';
    std::unique_ptr<vellumcrest_office_data> changed;
    ASSERT_TRUE(IsOk(read_object_bytes(stored, changed)));
    EXPECT_TRUE(IsRefused(changed->verify_signature(session.crypto, users, "officer"),
                          "vellumcrest_office_data::verify_signature: invalid signature"));
}

TEST(ShareGroups, CopiesAreDeepAndRemovalDeletesOneGroup)
{
    auto groups = make_groups();
    vellumcrest_share_groups copy;
    // The target begins invalid and with a group of its own. A copy that added to it instead of
    // replacing it would end with four groups, and the comparison of the bytes would fail.
    copy.set_valid(false);
    copy.add_share_group(make_group("old", true, {}));
    groups->copy(copy);
    const Bytes copied = object_bytes(copy);
    EXPECT_EQ(copied, object_bytes(*groups));

    // Removing index 1 deletes b and moves c from position 2 to 1, so an index kept from before a
    // removal may name another group afterwards.
    groups->remove_share_group(1);
    ASSERT_EQ(groups->get_share_group_count(), 2);
    EXPECT_EQ(groups->get_share_groups()[0]->get_name(), "a");
    EXPECT_EQ(groups->get_share_groups()[1]->get_name(), "c");
    // The copy still has all three groups, unchanged, after one was removed from the source. It
    // therefore owns its groups and doesn't share them.
    EXPECT_EQ(object_bytes(copy), copied);

    copy.reset();
    EXPECT_FALSE(copy.is_valid());
    EXPECT_EQ(object_bytes(copy), object_bytes(*std::make_unique<vellumcrest_share_groups>()));
}

TEST(ShareGroups, ASetWithAMissingGroupIsRefused)
{
    ShareGroupsLayout layout;
    // The null comes first and is followed by a proper group, so the set is refused as a whole and
    // not cut down to the groups that do read.
    layout.groups.push_back(nullptr);
    layout.groups.push_back(make_group("a", true, {{"ann", 1}}));
    std::unique_ptr<vellumcrest_share_groups> read;
    EXPECT_TRUE(IsRefused(read_envelope(serialize_to_bytes(layout), read),
                          "vellumcrest_share_groups::bufferize: missing share group"));
    // A refused read hands back no object, so the caller never sees a set that was only partly
    // filled.
    EXPECT_EQ(read, nullptr);
}

TEST(OfficeRecordsDeathTest, MisuseByTheProgramIsFatal)
{
    // These are mistakes of the calling program and end the process. What a server can send is
    // refused with a status instead, as the tests above show, and a change must not move a check
    // from one side to the other.
    static const FatalCase kCases[] = {
        {"signing office data without policy",
         [] {
             KeySession session;
             // The officer has a key set, so the only thing wrong is the record without policy. A
             // user without keys would be fatal too, but in another function.
             auto officer = make_user_with_keys(session.crypto, "officer", "pass phrase");
             vellumcrest_office_data().sign(session.crypto, *officer);
         },
         "vellumcrest_office_data::sign"},
        {"signing share groups that are not valid",
         [] {
             KeySession session;
             auto officer = make_user_with_keys(session.crypto, "officer", "pass phrase");
             vellumcrest_share_groups().sign(session.crypto, *officer);
         },
         "vellumcrest_share_groups::sign"},
        {"a group signature of a set that is not valid",
         [] {
             auto groups = make_groups();
             // The groups stay in place when the flag is cleared, so index 0 still exists and only
             // the flag can be the cause. The same holds for the removal case below, while the
             // cases with index 3 and -1 use a valid set and test the range.
             groups->set_valid(false);
             (void)groups->get_share_group_signature(0);
         },
         "vellumcrest_share_groups::get_share_group_signature"},
        {"a group signature beyond the last group", [] { (void)make_groups()->get_share_group_signature(3); },
         "vellumcrest_share_groups::get_share_group_signature"},
        {"removing a group of a set that is not valid",
         [] {
             auto groups = make_groups();
             groups->set_valid(false);
             groups->remove_share_group(0);
         },
         "vellumcrest_share_groups::remove_share_group"},
        {"removing a group before the first", [] { make_groups()->remove_share_group(-1); },
         "vellumcrest_share_groups::remove_share_group"},
        {"adding no group", [] { make_groups()->add_share_group(nullptr); },
         "vellumcrest_share_groups::add_share_group"},
    };
    expect_fatal_cases(kCases);
}

} // namespace office_records_test

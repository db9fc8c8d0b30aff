// The user record without keys: its stored form, the checks on reading one
// from outside, sections and officers, copies, and the misuses that are fatal.
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "support/fatal_cases.h"
#include "support/log_capture.h"
#include "support/serializable_test_objects.h"
#include "support/status_assertions.h"
#include "support/test_users.h"
#include "support/test_vectors.h"
#include "user_test_support.h"

#include <gtest/gtest.h>

using namespace vc::test;

namespace {

// Gives a braced list a type. EXPECT_EQ deduces the types of its arguments and cannot take a bare
// braced list as a path.
std::vector<std::string> path(std::initializer_list<const char*> components)
{
    return std::vector<std::string>(components.begin(), components.end());
}

} // namespace

// Runs the same checks on a new user and on its copy read from the stored form, so the defaults in
// memory and those after reading cannot drift apart.
TEST(UserRecord, ANewUserReadsBackWithItsDefaults)
{
    vellumcrest_user user;
    EXPECT_EQ(user.get_record_number(), vellumcrest_record::kNotStored);
    const auto read = round_trip<vellumcrest_user>(user);
    ASSERT_NE(read, nullptr);
    for (const vellumcrest_user* u : {&user, read.get()}) {
        EXPECT_TRUE(u->is_enabled());
        EXPECT_FALSE(u->is_security_officer());
        // Minus one stands for a level not yet set. It has to survive reading, although -2 is
        // refused.
        EXPECT_EQ(u->get_security_level(), -1);
        EXPECT_EQ(u->get_private_data_key_index(), -1);
        EXPECT_EQ(u->get_timestamp(), 0);
        EXPECT_EQ(u->get_private_data_number(), 0u);
        EXPECT_FALSE(u->has_key_sets());
        EXPECT_TRUE(u->get_section_path().empty());
        EXPECT_EQ(u->passphrase_history().GetSize(), 0u);
        EXPECT_EQ(u->management_state, vellumcrest_user::kUnchanged);
        EXPECT_EQ(u->trust_path.level, kTrustUntrusted);
    }
}

// Fills a layout, reads it as a user and checks each value through its accessor. Then it writes
// the user again and compares the bytes, which also catches a field written in another place or
// size than it was read.
TEST(UserRecord, StoredFieldsComeBackInTheirOrder)
{
    UserLayout layout;
    layout.username = "alice";
    // Wider than 32 bits: cut to 32 bits it would come back as 0x23456789.
    layout.timestamp = 0x123456789;
    layout.private_data_number = 7;
    layout.officename = "Harbour";
    layout.full_name = "Alice Smith";
    layout.description = "keeps the books";
    layout.email = "alice@example.org";
    layout.phone = "555 0100";
    // Both flags are the opposite of a new user's defaults, so a flag that was skipped on reading
    // would show.
    layout.enabled = false;
    layout.security_officer = true;
    layout.section_path = path({"Sales", "East"});
    layout.passphrase_history = ClearBuffer("history");
    layout.passphrase_history_times = {11, 12};
    layout.security_level = 2;
    layout.private_data_key = ClearBuffer("key");
    // No key set is added to this layout, yet the record must read with index 5. An index without
    // a key set is reported only when the private data is asked for, by get_private_data.
    layout.private_data_key_index = 5;
    layout.private_data = ClearBuffer("data");

    const auto user = read_user(layout);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->get_username(), "alice");
    EXPECT_EQ(user->get_timestamp(), 0x123456789);
    EXPECT_EQ(user->get_private_data_number(), 7u);
    EXPECT_EQ(user->get_officename(), "Harbour");
    EXPECT_EQ(user->get_full_name(), "Alice Smith");
    EXPECT_EQ(user->get_description(), "keeps the books");
    EXPECT_EQ(user->get_email(), "alice@example.org");
    EXPECT_EQ(user->get_phone(), "555 0100");
    EXPECT_FALSE(user->is_enabled());
    EXPECT_TRUE(user->is_security_officer());
    EXPECT_EQ(user->get_section_path(), path({"Sales", "East"}));
    EXPECT_EQ(user->passphrase_history(), ClearBuffer("history"));
    EXPECT_EQ(user->passphrase_history_times(), (std::vector<std::uint64_t>{11, 12}));
    EXPECT_EQ(user->get_security_level(), 2);
    EXPECT_EQ(user->get_private_data_key_index(), 5);

    // Written again, the record is the layout byte for byte.
    layout.hashed_passphrase = user->hashed_passphrase();
    EXPECT_EQ(write_bytes(*user), write_bytes(layout));
}

// Each case spoils one thing in an otherwise default layout and expects a null user with a refusal
// that gives the reason. Bad input from outside has to end here as a status, because the accessors
// and setters treat a missing key set or a level out of range as fatal.
TEST(UserRecord, ReadingRefusesWhatTheAccessorsCouldNotUse)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*damage)(UserLayout&);
        const char* reason;
    };
    // The two levels lie just outside the range, on either side: -1, 0 and 2 are read successfully
    // by other tests. A null pointer and a key set without content get the same reason.
    const Case cases[] = {
        {"a null key set", [](UserLayout& l) { l.key_sets.emplace_back(); },
         "vellumcrest_user::bufferize: missing key set"},
        {"an empty key set",
         [](UserLayout& l) { l.key_sets.push_back(std::make_unique<vellumcrest_key_set>()); },
         "vellumcrest_user::bufferize: missing key set"},
        {"security level 3", [](UserLayout& l) { l.security_level = 3; },
         "vellumcrest_user::bufferize: invalid security level"},
        {"security level -2", [](UserLayout& l) { l.security_level = -2; },
         "vellumcrest_user::bufferize: invalid security level"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so the damage does not add up.
        UserLayout layout;
        c.damage(layout);
        LogCapture log;
        vc::Status status;
        EXPECT_EQ(read_user(layout, &status), nullptr);
        EXPECT_TRUE(IsRefused(status, c.reason));
    }
}

// The oldest version accepted is a matter for each class: version 1 is refused for a user but
// still read for a share list. Raising the minimum for one must not raise it for the other.
TEST(UserRecord, AVersion1UserIsRefusedWhereAVersion1ShareListReads)
{
    UserLayout layout;
    layout.class_version = 1;
    LogCapture log;
    vc::Status status;
    EXPECT_EQ(read_user(layout, &status), nullptr);
    EXPECT_TRUE(IsRefused(status, "vellumcrest_serializer::dynamic_debufferize: invalid class version"));

    // Tag 6, version 1, share list timestamp 3, no entries.
    std::unique_ptr<vellumcrest_object_share_list> list;
    ASSERT_TRUE(IsOk(read_as(envelope(from_hex("06010300")), list)));
    // The object keeps the version it was read with.
    EXPECT_EQ(list->version, 1u);
    EXPECT_EQ(list->get_share_list_timestamp(), 3u);
}

// Levels count from 1, and a level past the end of the path gives an empty string. Level 0 is
// fatal instead, as the table of misuses at the end shows.
TEST(UserRecord, SectionLevelsStopAtTheFirstEmptyComponent)
{
    vellumcrest_user user;
    EXPECT_EQ(user.get_level_count(), 0);
    EXPECT_EQ(user.get_level(1), "");
    EXPECT_EQ(user.get_section(), "");

    // The count stops before the empty second component and gives 1, but get_level still looks at
    // the position asked for. Level 3 is therefore "Night" even though it lies beyond the count.
    user.set_section_path(path({"Sales", "", "Night"}));
    EXPECT_EQ(user.get_level_count(), 1);
    EXPECT_EQ(user.get_level(2), "");
    EXPECT_EQ(user.get_level(3), "Night");
    EXPECT_EQ(user.get_level(4), "");

    user.set_section_path(path({"Sales", "East"}));
    EXPECT_EQ(user.get_level_count(), 2);
    EXPECT_EQ(user.get_section(), "Sales");
    EXPECT_EQ(user.get_subsection(), "East");
}

// An officer manages a user when each counted level of the officer's path equals the user's level
// at the same position. An officer without a path therefore manages everyone, and one with a
// longer path than the user does not manage that user.
TEST(UserRecord, SecurityOfficersManageTheirSectionAndBelow)
{
    struct Case
    {
        bool officer;
        std::vector<std::string> officer_path;
        std::vector<std::string> user_path;
        bool manages;
        // This and the next flag depend on the officer alone: the flag must be set, and the path
        // must count one level for a section officer or two for a subsection officer. With no
        // path, neither holds.
        bool section_officer;
        bool subsection_officer;
    };
    // Two rows traced: Sales, East over Sales, East, Night agrees on both of the officer's levels,
    // so the user is managed. Sales, East over Sales fails at level 2, where the user has nothing.
    // An empty second component counts as no level, so Sales with an empty subsection acts like
    // Sales alone. The comparison is exact, so "sales" is another section.
    const Case cases[] = {
        {true, {}, {}, true, false, false},
        {true, {}, {"Sales"}, true, false, false},
        {true, {"Sales"}, {}, false, true, false},
        {true, {"Sales"}, {"Sales"}, true, true, false},
        {true, {"Sales"}, {"Sales", "East"}, true, true, false},
        {true, {"Sales"}, {"Support"}, false, true, false},
        {true, {"Sales"}, {"sales"}, false, true, false},
        {true, {"Sales", ""}, {"Sales", "East"}, true, true, false},
        {true, {"Sales", "East"}, {"Sales"}, false, false, true},
        {true, {"Sales", "East"}, {"Sales", "West"}, false, false, true},
        {true, {"Sales", "East"}, {"Sales", "East", "Night"}, true, false, true},
        {false, {}, {"Sales"}, false, false, false},
        {false, {"Sales"}, {"Sales"}, false, false, false},
    };
    for (const Case& c : cases) {
        vellumcrest_user officer;
        officer.set_security_officer(c.officer);
        officer.set_section_path(c.officer_path);
        vellumcrest_user user;
        user.set_section_path(c.user_path);
        SCOPED_TRACE(testing::PrintToString(c.officer_path) + " over " + testing::PrintToString(c.user_path));
        EXPECT_EQ(officer.is_security_officer_for(user), c.manages);
        EXPECT_EQ(officer.is_section_security_officer(), c.section_officer);
        EXPECT_EQ(officer.is_subsection_security_officer(), c.subsection_officer);
    }
}

// Both objects must have the same user name and office, or the copy calls are fatal. The two calls
// divide the record between them: one takes what an officer manages, the other the private data.
TEST(UserRecord, ManagedAndPrivateDataCopyBetweenCopiesOfOneUser)
{
    auto stored = make_user("alice");
    auto managed = make_user("alice");
    managed->set_section_path(path({"Sales"}));
    managed->set_full_name("Alice Smith");
    managed->set_description("books");
    managed->set_email("a@example.org");
    managed->set_phone("1");
    // Both flags are turned away from their defaults, so the checks below can only pass if they
    // were copied.
    managed->set_enabled(false);
    managed->set_security_officer(true);
    managed->set_private_data_number(9);
    stored->copy_manage_data(*managed);
    EXPECT_EQ(stored->get_section_path(), path({"Sales"}));
    EXPECT_EQ(stored->get_full_name(), "Alice Smith");
    EXPECT_EQ(stored->get_description(), "books");
    EXPECT_EQ(stored->get_email(), "a@example.org");
    EXPECT_EQ(stored->get_phone(), "1");
    EXPECT_FALSE(stored->is_enabled());
    EXPECT_TRUE(stored->is_security_officer());
    // The number 9 on the source must not come along with the managed data; only copy_private_data
    // below brings it over.
    EXPECT_EQ(stored->get_private_data_number(), 0u);

    stored->copy_private_data(*managed);
    EXPECT_EQ(stored->get_private_data_number(), 9u);
}

// Sets stored fields, run-time fields and secrets, then compares both kinds of clone. Whoever adds
// a field has to decide whether the public clone may carry it; private data, pass phrase history
// and the protected pass phrase are left out there.
TEST(UserRecord, ClonesKeepRunTimeFieldsAndOnlyTheFullCloneKeepsSecrets)
{
    auto user = make_user("alice");
    user->set_full_name("Alice");
    user->set_section_path(path({"Sales"}));
    user->set_timestamp(42);
    user->set_private_data_number(3);
    user->passphrase_history() = ClearBuffer("history");
    user->passphrase_history_times() = {1};
    user->management_state = vellumcrest_user::kModified;
    user->trust_path.level = kTrustFull;
    user->trust_path.add_entry("alice", true, 0, 5);
    user->set_activity_text("away");
    user->online = true;
    user->last_activity = 1;
    user->last_login = 2;
    user->last_logout = 3;
    user->officer_at_fetch = true;
    user->set_protected_passphrase(ObfuscatedString("new pass phrase"));

    // Both clones are made before any protected pass phrase is taken, since taking it empties the
    // object it is taken from.
    const auto full = user->clone();
    const auto public_copy = user->clone_public();
    for (const vellumcrest_user* copy : {full.get(), public_copy.get()}) {
        EXPECT_EQ(copy->get_username(), "alice");
        EXPECT_EQ(copy->get_officename(), "office");
        EXPECT_EQ(copy->get_full_name(), "Alice");
        EXPECT_EQ(copy->get_section_path(), path({"Sales"}));
        EXPECT_EQ(copy->get_timestamp(), 42);
        EXPECT_EQ(copy->management_state, vellumcrest_user::kModified);
        EXPECT_EQ(copy->trust_path.level, kTrustFull);
        // Stops here on a wrong count, because the first entry is read next.
        ASSERT_EQ(copy->trust_path.entries.size(), 1u);
        // The entries are held by pointer. Different addresses show that the clone has entries of
        // its own, so changing one in the copy leaves the original alone.
        EXPECT_NE(copy->trust_path.entries[0].get(), user->trust_path.entries[0].get());
        EXPECT_EQ(copy->get_activity_text(), "away");
        EXPECT_TRUE(copy->online);
        EXPECT_EQ(copy->last_activity, 1);
        EXPECT_EQ(copy->last_login, 2);
        EXPECT_EQ(copy->last_logout, 3);
        EXPECT_TRUE(copy->officer_at_fetch);
        // A clone does not count as a stored record, even though it carries the timestamp of the
        // original.
        EXPECT_FALSE(copy->is_stored());
    }
    EXPECT_EQ(full->get_private_data_number(), 3u);
    EXPECT_EQ(full->passphrase_history(), ClearBuffer("history"));
    EXPECT_EQ(full->passphrase_history_times().size(), 1u);
    EXPECT_EQ(public_copy->get_private_data_number(), 0u);
    EXPECT_EQ(public_copy->passphrase_history().GetSize(), 0u);
    EXPECT_TRUE(public_copy->passphrase_history_times().empty());

    ObfuscatedString taken;
    EXPECT_FALSE(public_copy->get_protected_passphrase(taken));
    // The full clone has its own copy of the pass phrase. Emptying it must leave the original's in
    // place, which is why the original is asked last.
    ASSERT_TRUE(full->get_protected_passphrase(taken));
    EXPECT_EQ(taken.Compare("new pass phrase"), 0);
    EXPECT_FALSE(full->get_protected_passphrase(taken)) << "taken once";
    EXPECT_TRUE(user->get_protected_passphrase(taken)) << "the original keeps its own";
}

// Values 1 to 3 have names of their own. Zero and values just outside the range, 4 and -1, give
// "Unknown", so a caller may pass a level it has not checked.
TEST(UserRecord, TrustLevelsHaveNames)
{
    EXPECT_STREQ(vellumcrest_user::get_trust_level_name(0), "Unknown");
    EXPECT_STREQ(vellumcrest_user::get_trust_level_name(1), "Untrusted");
    EXPECT_STREQ(vellumcrest_user::get_trust_level_name(2), "Indirectly trusted");
    EXPECT_STREQ(vellumcrest_user::get_trust_level_name(3), "Fully trusted");
    EXPECT_STREQ(vellumcrest_user::get_trust_level_name(4), "Unknown");
    EXPECT_STREQ(vellumcrest_user::get_trust_level_name(-1), "Unknown");
}

// GoogleTest runs suites whose names end in DeathTest before the others, so keep the suffix if the
// suite is renamed.
TEST(UserRecordDeathTest, MisusesWithoutKeysAreFatal)
{
    // Each row holds a label, the misuse, and the name of the method that has to stop the process.
    // The lambdas capture nothing and build their own objects, so the rows do not depend on one
    // another or on their order.
    static const FatalCase kCases[] = {
        {"level 0", [] { (void)vellumcrest_user().get_level(0); }, "vellumcrest_user::get_level"},
        {"security level 3", [] { vellumcrest_user().set_security_level(3); },
         "vellumcrest_user::set_security_level"},
        {"security level set twice",
         [] {
             // The first call is valid. The level can be set once only, so the second is fatal
             // even though it repeats the same value.
             vellumcrest_user user;
             user.set_security_level(1);
             user.set_security_level(1);
         },
         "vellumcrest_user::set_security_level"},
        {"managed data of another user", [] { make_user("alice")->copy_manage_data(*make_user("bob")); },
         "vellumcrest_user::copy_manage_data"},
        {"private data of another office",
         [] {
             // Both users are called alice and differ only in the office, which shows that the
             // office is part of a user's identity here.
             auto other = make_user("alice");
             other->set_officename("elsewhere");
             make_user("alice")->copy_private_data(*other);
         },
         "vellumcrest_user::copy_private_data"},
        {"key index without key sets", [] { (void)vellumcrest_user().get_key_index(); },
         "vellumcrest_user::get_key_index"},
        {"key set 0 without key sets", [] { (void)vellumcrest_user().get_key_set(0); },
         "vellumcrest_user::get_key_set"},
        {"key timestamp without key sets", [] { (void)vellumcrest_user().get_key_timestamp(0); },
         "vellumcrest_user::get_key_timestamp"},
        {"public key without key sets", [] { (void)vellumcrest_user().get_signing_public_key(0); },
         "vellumcrest_user::get_signing_public_key"},
        {"no key set by timestamp",
         [] {
             // The method needs somewhere to put the index of the key set it finds; with no key
             // sets there is none to report for any timestamp.
             std::int32_t index = 0;
             (void)vellumcrest_user().get_encryption_public_key_by_timestamp(100, index);
         },
         "vellumcrest_user::get_encryption_public_key_by_timestamp"},
        {"key set without security level",
         [] {
             // The session is initialized first, so that the user's missing security level is what
             // stops the call and not an unprepared crypto manager.
             vellumcrest_crypto_manager crypto(0);
             crypto.initialize_session();
             vellumcrest_user().make_key_set(crypto, -1);
         },
         "vellumcrest_user::make_key_set"},
        {"signing a user without key sets",
         [] {
             vellumcrest_crypto_manager crypto(0);
             crypto.initialize_session();
             // Neither user has key sets, so there is nothing to sign with and nothing to sign.
             vellumcrest_user signer, signed_user;
             (void)signer.sign_user_key_set(signed_user, crypto, false);
         },
         "vellumcrest_user::sign_user_key_set"},
        {"private data without key sets",
         [] {
             vellumcrest_crypto_manager crypto(0);
             crypto.initialize_session();
             // A real object is passed, so the missing key sets are the reason for the failure.
             // The next case passes a null pointer instead.
             ClearBuffer options("options");
             vellumcrest_user().set_private_data(crypto, &options);
         },
         "vellumcrest_user::set_private_data"},
        {"no private data object",
         [] {
             vellumcrest_crypto_manager crypto(0);
             crypto.initialize_session();
             vellumcrest_user().set_private_data(crypto, nullptr);
         },
         "vellumcrest_user::set_private_data"},
    };
    expect_fatal_cases(kCases);
}

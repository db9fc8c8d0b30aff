// What the current local user may do with a stored object, the ids of the
// stored objects of a kind and the set of objects removed in this session.
#include "office_test_support.h"

#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/stored_object_test_support.h"

#include <gtest/gtest.h>

namespace office_permissions_test {

using namespace vc::test;

namespace {

using permission_check = bool (vellumcrest_database::*)(std::uint64_t, bool&);

// Pairs one right check with the bits of the share word it depends on. The check is a member
// pointer, so one loop can run the same cases through every row with
// `(database_.*permission.check)(id, allowed)`.
struct Permission
{
    const char* name;
    permission_check check;
    // Bits that must all be set in the user's share word; a part of them grants nothing.
    std::int32_t mask;
};

// The masks do not overlap. Together they make 0xFFA, so of the twelve right bits in 4095 only 0x1
// and 0x4 are absent. The 0x4 bit belongs to the lock override, whose check also takes a user
// name, does not fit `permission_check` and has its own test below.
const Permission kPermissions[] = {
    {"lock", &vellumcrest_database::current_user_can_lock, 0x2},
    {"modify metadata", &vellumcrest_database::current_user_can_modify_metadata, 0x8},
    {"edit properties", &vellumcrest_database::current_user_can_edit_properties, 0x30},
    {"create version", &vellumcrest_database::current_user_can_create_version, 0x1C0},
    {"rollback version", &vellumcrest_database::current_user_can_rollback_version, 0x200},
    {"delete", &vellumcrest_database::current_user_can_delete, 0x400},
    {"modify share list", &vellumcrest_database::current_user_can_modify_share_list, 0x800},
};

class OfficePermissions : public OfficeDatabaseTest
{
protected:
    // Override lock as the current user names itself.
    bool can_override(std::uint64_t object_id, bool& allowed)
    {
        return database_.current_user_can_override_lock(kUser, object_id, allowed);
    }
};

} // namespace

TEST_F(OfficePermissions, EachCheckNeedsEveryBitOfItsMaskOnALiveEntry)
{
    // A fresh id for each case, so no answer can come from an object stored for an earlier one.
    std::uint64_t next_id = 100;
    for (const Permission& permission : kPermissions) {
        SCOPED_TRACE(permission.name);
        // In two's complement `mask & -mask` keeps the lowest set bit: 0x1C0 gives 0x40, so the
        // case below stores 0x180. For a one-bit mask such as 0x2 nothing of the mask is left.
        const std::int32_t lowest_bit = permission.mask & -permission.mask;
        // Bob holds 4095 in all but the "every right" case, so a check that read another member's
        // entry would wrongly allow. The removed entry has all twelve rights plus the top bit,
        // which alone must turn the answer to false.
        const struct
        {
            const char* what;
            share_entries members;
            bool allowed;
        } cases[] = {
            {"exactly the mask", {{"alice", permission.mask}, {"bob", 4095}}, true},
            {"every right", {{"alice", 4095}}, true},
            {"the mask less one bit", {{"alice", permission.mask & ~lowest_bit}, {"bob", 4095}}, false},
            {"every other right", {{"alice", 0xFFF & ~permission.mask}, {"bob", 4095}}, false},
            {"a removed entry", {{"alice", static_cast<std::int32_t>(0x80000FFFu)}, {"bob", 4095}}, false},
            {"not a member", {{"bob", 4095}}, false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            const std::uint64_t id = next_id++;
            store_object(id, c.members);
            // Both starting values are tried because the answer has to be written either way. The
            // return value only says that the object was found, so it is true even where the right
            // is denied.
            for (const bool preset : {false, true}) {
                bool allowed = preset;
                EXPECT_TRUE((database_.*permission.check)(id, allowed));
                EXPECT_EQ(allowed, c.allowed);
            }
        }
    }
}

TEST_F(OfficePermissions, EditPropertiesNeedsBothOfItsBits)
{
    // The words are 0x11 and 0x21, each with one half of the 0x30 mask. The table above drops only
    // the lowest bit, 0x10, so the word without 0x20 is covered only here.
    for (const std::int32_t word : {0x1 | 0x10, 0x1 | 0x20}) {
        store_object(7, {{"alice", word}, {"bob", 4095}});
        bool allowed = true;
        ASSERT_TRUE(database_.current_user_can_edit_properties(7, allowed));
        EXPECT_FALSE(allowed) << std::hex << word;
    }
}

TEST_F(OfficePermissions, AnObjectThatIsNotStoredLeavesTheAnswerAsTheCallerSetIt)
{
    // Object 1 gives alice every right, so an answer taken from it instead of the absent object 2
    // would show as true.
    store_object(1, {{"alice", 4095}});
    for (const bool preset : {false, true}) {
        for (const Permission& permission : kPermissions) {
            SCOPED_TRACE(permission.name);
            bool allowed = preset;
            // False here means "no such object", not "denied". A caller has to look at the return
            // value first, as `allowed` still holds whatever it held before.
            EXPECT_FALSE((database_.*permission.check)(2, allowed));
            EXPECT_EQ(allowed, preset);
        }
        bool allowed = preset;
        EXPECT_FALSE(can_override(2, allowed));
        EXPECT_EQ(allowed, preset);
    }
}

TEST_F(OfficePermissions, TheLockHolderMayAlwaysOverrideItsOwnLock)
{
    using action = vellumcrest_audit_action;
    // 499 is 0x1F3, which lacks 0x4 (and 0x8). Or-ing in 0x4 gives 503 and adds just the override
    // right.
    const std::int32_t author = 499; // no override right
    // The lock state comes from the audits: a lock names its holder until a later unlock or
    // override ends it. Allowed is true when the user holds the lock or has the 0x4 right, and
    // that right counts even when nothing is locked.
    const struct
    {
        const char* what;
        std::int32_t word;
        std::vector<AuditSpec> audits;
        bool allowed;
    } cases[] = {
        {"not locked", author, {{action::create, "bob"}}, false},
        {"locked by the user", author, {{action::create, "bob"}, {action::lock, "alice"}}, true},
        {"locked by another user", author, {{action::create, "bob"}, {action::lock, "bob"}}, false},
        {"the user's lock released", author, {{action::lock, "alice"}, {action::unlock, "alice"}}, false},
        {"the user's lock overridden",
         author,
         {{action::lock, "alice"}, {action::override_lock, "bob"}},
         false},
        {"the right, not locked", author | 0x4, {{action::create, "bob"}}, true},
        {"the right, locked by another", author | 0x4, {{action::lock, "bob"}}, true},
    };
    std::uint64_t id = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto object = std::make_unique<vellumcrest_object>();
        for (const AuditSpec& audit : c.audits)
            add_audits(*object, {audit});
        // The id is raised before use, so the first case is object 2 and "locked by the user" is
        // object 3. The check after the loop relies on that number, so a case put before it would
        // break that check.
        object->set_object_id(++id);
        object->set_object_type(1);
        object->share_list() = make_share_list(1, {{"alice", c.word}, {"bob", 4095}});
        store_object(*object);
        // Starts as the opposite of the expected answer, so an answer that was never written
        // fails.
        bool allowed = !c.allowed;
        ASSERT_TRUE(can_override(id, allowed));
        EXPECT_EQ(allowed, c.allowed);
    }
    // The name is the caller's: the session user, not whoever holds the lock.
    bool allowed = true;
    // Bob's own entry holds 4095, yet the answer is false: the rights come from the session user's
    // entry, here 499, and the name passed in is only compared with the lock holder.
    ASSERT_TRUE(database_.current_user_can_override_lock("bob", 3, allowed));
    EXPECT_FALSE(allowed) << "alice holds the lock on object 3";
}

TEST_F(OfficePermissions, ObjectIdsComeByKindInAscendingOrder)
{
    // Stored as 30 before 10, so the ascending order cannot come from the order of insertion.
    store_object(30, {{"alice", 4095}}, 1);
    store_object(10, {{"alice", 4095}}, 1);
    store_object(20, {{"alice", 4095}}, 2);
    store_object(40, {{"alice", 4095}}, 3);
    const struct
    {
        std::uint32_t kind;
        std::vector<std::uint64_t> ids;
    } cases[] = {{1, {10, 30}}, {2, {20}}, {3, {40}}, {4, {}}};
    for (const auto& c : cases) {
        std::vector<std::uint64_t> ids;
        database_.fetch_object_ids(c.kind, ids);
        EXPECT_EQ(ids, c.ids) << "kind " << c.kind;
    }
}

TEST_F(OfficePermissions, RemovedObjectsAreRememberedWhileTheDatabaseLives)
{
    EXPECT_FALSE(database_.is_object_removed(5));
    // Enough ids to make the set regrow.
    for (std::uint64_t id = 1; id <= 500; id += 2)
        database_.mark_object_removed(id);
    // Shares its low 32 bits with id 1, as the unmarked 0xFFFFFFFF00000003 checked at the end does
    // with the marked id 3. A set that cut ids to 32 bits would report that one as removed.
    database_.mark_object_removed(0xFFFFFFFF00000001ull);
    database_.close();
    // The same database object is opened again, so the set has to outlast `close`.
    ASSERT_TRUE(IsOk(database_.open_database(folder_.base(), kType, kOffice, kUser, false)));
    for (std::uint64_t id = 1; id <= 500; ++id)
        EXPECT_EQ(database_.is_object_removed(id), id % 2 == 1) << id;
    EXPECT_TRUE(database_.is_object_removed(0xFFFFFFFF00000001ull));
    EXPECT_FALSE(database_.is_object_removed(0xFFFFFFFF00000003ull));
}

} // namespace office_permissions_test

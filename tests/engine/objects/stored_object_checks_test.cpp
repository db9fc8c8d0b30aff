// check_well_formed over objects that break one rule each: what an object
// from outside must be before the version and lock queries run on it.
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "stored_object_test_support.h"
#include "support/status_assertions.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace stored_object_checks_test {

using vc::test::IsOk;
using vc::test::IsRefused;
using action = vellumcrest_audit_action;

namespace {

// Builds the object each case starts from. It passes the check as it stands, so a refusal comes
// from the one damage done to it. Its audits carry the sequence numbers 1 to 5, which the cases
// below repeat or lower.
std::unique_ptr<vellumcrest_object> sound_object()
{
    // The ranges touch without a gap: version 1 holds bytes 0 to 99, version 2 holds 100 to 119,
    // and version 4 is empty at 120. Id 3 is left out on purpose, so that a parent of 3 is smaller
    // than 4 and still not in the object.
    auto object =
        vc::test::make_object({{action::create},
                               {action::create_version, "ann", 1},
                               {action::create_version, "ann", 2},
                               {action::lock, "bob"},
                               {action::create_version, "bob", 4}},
                              {{.id = 1, .offset = 0, .size = 100, .synchronized = 100},
                               {.id = 2, .parent = 1, .offset = 100, .size = 20, .synchronized = 5},
                               {.id = 4, .parent = 1, .offset = 120, .size = 0, .complete = false}});
    object->share_list().set_full_share("ann");
    object->share_list().set_share("bob", 0x3);
    return object;
}

// Takes the place in the list, not the version id: index 2 is version 4. The index is not checked,
// so it must be below the number of versions.
vellumcrest_object_version& version(vellumcrest_object& object, std::size_t index)
{
    return *object.versions()[index];
}

} // namespace

// The whole reason is compared, not just the refusal, so a case cannot pass because another rule
// happened to catch the damage first.
TEST(StoredObjectChecks, AnObjectBreakingOneRuleIsRefusedWithTheReason)
{
    // The largest signed 64-bit value, and so the highest end a range can have without
    // overflowing.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // Start of the reasons the object gives itself. Two cases spell out another class name,
    // because there the share list or the unique id refuses and its reason comes through
    // unchanged.
    const std::string function = "vellumcrest_object::check_well_formed: ";
    struct Case
    {
        const char* what;
        std::function<void(vellumcrest_object&)> damage;
        std::string reason; // empty: accepted
    };
    // Most damages miss a rule by the smallest step. Version 2 moved to offset 99 shares one byte
    // with version 1, which ends at 100; its size cut to 4 is one less than its 5 synchronized
    // bytes. An empty range is held to the order as well: version 4 at 110 lies within 100 to 119
    // and is refused. Gaps are accepted.
    const Case cases[] = {
        {"sound", [](vellumcrest_object&) {}, ""},
        {"sound without audits or versions",
         [](vellumcrest_object& o) {
             o.audits().clear();
             o.versions().clear();
         },
         ""},
        {"a null audit", [](vellumcrest_object& o) { o.audits().push_back(nullptr); },
         function + "missing element"},
        {"a null object key", [](vellumcrest_object& o) { o.object_keys().push_back(nullptr); },
         function + "missing element"},
        {"a share list with a combined-view word",
         [](vellumcrest_object& o) {
             o.share_list().set_share("carol", vc::share_permission::kCombinedDiffers);
         },
         "vellumcrest_object_share_list::check_well_formed: combined-view permissions"},
        {"a unique id that is not null and has no value",
         [](vellumcrest_object& o) { o.unique_id().assign(vellumcrest_object_unique_id()); },
         "vellumcrest_object_unique_id::check_well_formed: invalid value size"},
        {"action code 0", [](vellumcrest_object& o) { o.audits()[1]->set(action{0}, "ann", 1, 2); },
         function + "invalid action code"},
        {"action code 13", [](vellumcrest_object& o) { o.audits()[4]->set(action{13}, "ann", -1, 5); },
         function + "invalid action code"},
        {"a repeated sequence number", [](vellumcrest_object& o) { o.audits()[2]->set_sequence_number(2); },
         function + "audit sequence numbers not increasing"},
        {"a falling sequence number", [](vellumcrest_object& o) { o.audits()[4]->set_sequence_number(1); },
         function + "audit sequence numbers not increasing"},
        {"a repeated version id", [](vellumcrest_object& o) { version(o, 1).set_version_id(1); },
         function + "version ids not increasing"},
        {"version id 0", [](vellumcrest_object& o) { version(o, 0).set_version_id(0); },
         function + "version ids not increasing"},
        {"a negative version id", [](vellumcrest_object& o) { version(o, 2).set_version_id(0x80000004u); },
         function + "version ids not increasing"},
        {"a parent that comes later", [](vellumcrest_object& o) { version(o, 1).set_parent_version_id(4); },
         function + "invalid parent version id"},
        {"a parent that is the version itself",
         [](vellumcrest_object& o) { version(o, 1).set_parent_version_id(2); },
         function + "invalid parent version id"},
        {"a parent the object lacks", [](vellumcrest_object& o) { version(o, 2).set_parent_version_id(3); },
         function + "invalid parent version id"},
        {"a negative parent id",
         [](vellumcrest_object& o) { version(o, 2).set_parent_version_id(0xFFFFFFFFu); },
         function + "invalid parent version id"},
        {"a size of all ones", [](vellumcrest_object& o) { version(o, 2).set_datastream_size(-1); },
         function + "invalid datastream size"},
        {"more synchronized than stored", [](vellumcrest_object& o) { version(o, 1).set_datastream_size(4); },
         function + "invalid synchronized size"},
        {"a negative synchronized size",
         [](vellumcrest_object& o) { version(o, 1).set_synchronized_datastream_size(-1); },
         function + "invalid synchronized size"},
        {"an offset of all ones", [](vellumcrest_object& o) { version(o, 2).set_datastream_offset(-1); },
         function + "invalid datastream offset"},
        {"a range beyond the file's end",
         [](vellumcrest_object& o) {
             // The end would be kMax - 10 + 11, one more than the type can hold. A check that
             // simply added offset and size would overflow, so this case needs the comparison to
             // be made another way.
             version(o, 2).set_datastream_offset(kMax - 10);
             version(o, 2).set_datastream_size(11);
         },
         function + "invalid datastream offset"},
        {"a range that reaches the file's end",
         [](vellumcrest_object& o) {
             // Here the end is exactly kMax, the last one accepted. Version 4 is the newest, so
             // moving it this far leaves a gap before it but no overlap.
             version(o, 2).set_datastream_offset(kMax - 10);
             version(o, 2).set_datastream_size(10);
         },
         ""},
        {"a range overlapping the one before",
         [](vellumcrest_object& o) { version(o, 1).set_datastream_offset(99); },
         function + "overlapping datastream ranges"},
        {"an empty range inside the one before",
         [](vellumcrest_object& o) { version(o, 2).set_datastream_offset(110); },
         function + "overlapping datastream ranges"},
        {"a gap between ranges", [](vellumcrest_object& o) { version(o, 2).set_datastream_offset(500); }, ""},
    };
    for (const Case& c : cases) {
        // All cases share the same two expectations, so the name is what tells a failing case from
        // the others.
        SCOPED_TRACE(c.what);
        // A new object for each case keeps one damage from reaching the next.
        auto object = sound_object();
        c.damage(*object);
        if (c.reason.empty())
            EXPECT_TRUE(IsOk(object->check_well_formed()));
        else
            EXPECT_TRUE(IsRefused(object->check_well_formed(), c.reason));
    }
}

} // namespace stored_object_checks_test

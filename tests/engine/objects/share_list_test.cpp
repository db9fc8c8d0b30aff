// Share lists in memory: queries, permission checks, edits, the operations
// over several lists and the change between two lists.
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/sharing/vellumcrest_object_share_list_change.h"
#include "support/fatal_cases.h"
#include "support/log_capture.h"
#include "support/share_list_samples.h"
#include "support/status_assertions.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace share_list_test {

namespace {

using list_type = vellumcrest_object_share_list;
using change_type = vellumcrest_object_share_list_change;
namespace permission = vc::share_permission;
using vc::test::describe;
using vc::test::make_share_list;

// Words are signed, so one with this bit set is a negative number. Code that compares words by
// size has to take the flag bits into account first.
constexpr std::int32_t kRemoved = permission::kRemoved;
constexpr std::int32_t kDiffers = permission::kCombinedDiffers;
constexpr std::int32_t kMissing = permission::kCombinedMissing;

std::string status_text(const vc::Status& status)
{
    return status ? "ok" : status.reason();
}

// Takes the old list first, while make_change is called on the new list with the old one as its
// argument. Swapping the two would turn additions into removals.
std::string change_between(const list_type& old_list, const list_type& new_list)
{
    change_type change;
    new_list.make_change(old_list, change);
    return describe(change);
}

} // namespace

TEST(SharePermissions, LevelsAreTheDocumentedWords)
{
    EXPECT_EQ(permission::kReader, 1);
    EXPECT_EQ(permission::kAuthor, 0x1F3);
    EXPECT_EQ(permission::kManager, 0xFFF);
    EXPECT_EQ(permission::kMask, 4095);
    // As a signed word the constant is negative, so it is cast before it is compared with the
    // unsigned literal.
    EXPECT_EQ(static_cast<std::uint32_t>(kRemoved), 0x80000000u);
    EXPECT_EQ(kDiffers, 1 << 29);
    EXPECT_EQ(kMissing, 1 << 30);
}

// Each check in the order read, lock, override lock, modify metadata, edit
// properties, create version, roll back, delete, modify share list: 'y' when
// it grants.
TEST(ShareList, PermissionChecksNeedEveryBitOfTheirGroup)
{
    using check = bool (list_type::*)(std::string_view) const;
    // The position in this array is the position in the granted strings below; moving a check
    // means moving its letter in every case.
    const check checks[] = {&list_type::can_read,
                            &list_type::can_lock,
                            &list_type::can_override_lock,
                            &list_type::can_modify_metadata,
                            &list_type::can_edit_properties,
                            &list_type::can_create_version,
                            &list_type::can_rollback_version,
                            &list_type::can_delete,
                            &list_type::can_modify_share_list};
    struct Case
    {
        const char* what;
        std::int32_t word;
        const char* granted;
    };
    // A check that covers several bits grants only when all of them are set. Editing properties
    // needs 0x10 and 0x20 together, creating a version needs 0x40, 0x80 and 0x100. Author, 0x1F3,
    // has both groups plus the bits for reading and locking, hence yynnyynnn. The removed bit
    // turns every check off, while the two combined-view markers and unassigned bits change
    // nothing.
    const Case cases[] = {
        {"Reader", permission::kReader, "ynnnnnnnn"},
        {"Author", permission::kAuthor, "yynnyynnn"},
        {"Manager", permission::kManager, "yyyyyyyyy"},
        {"one bit each", 0x2 | 0x4 | 0x8 | 0x200 | 0x400 | 0x800, "nyyynnyyy"},
        {"half of edit properties", 0x10, "nnnnnnnnn"},
        {"other half of edit properties", 0x20, "nnnnnnnnn"},
        {"two of three create-version bits", 0x40 | 0x80, "nnnnnnnnn"},
        {"another two of three", 0x80 | 0x100, "nnnnnnnnn"},
        {"create-version bits alone", 0x1C0, "nnnnnynnn"},
        {"removed Manager", permission::kManager | kRemoved, "nnnnnnnnn"},
        {"Manager with combined-view markers", permission::kManager | kDiffers | kMissing, "yyyyyyyyy"},
        {"unassigned bits only", 0x1000 | 0x10000000, "nnnnnnnnn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const list_type list = make_share_list({{"member", c.word}});
        std::string granted;
        std::string absent;
        for (const check is_granted : checks) {
            granted += (list.*is_granted)("member") ? 'y' : 'n';
            // A name without an entry must be denied by every check, whatever the list grants to
            // others.
            absent += (list.*is_granted)("stranger") ? 'y' : 'n';
        }
        EXPECT_EQ(granted, c.granted);
        EXPECT_EQ(absent, "nnnnnnnnn");
    }
}

TEST(ShareList, KeepsNamesInByteOrderWithOneEntryPerName)
{
    list_type list;
    // The names arrive unsorted and b arrives twice. Setting a name that is already there replaces
    // its word, so six calls leave five entries.
    for (const char* name : {"b", "\xC3\xA9t\xC3\xA9", "a", "B", "ab", "b"})
        list.set_share(name, permission::kReader);
    list.set_share("a", permission::kAuthor); // replaces, does not add
    EXPECT_EQ(describe(list), "B 1, a 499, ab 1, b 1, \xC3\xA9t\xC3\xA9 1");
    EXPECT_TRUE(vc::test::IsOk(list.check_well_formed()));
    // Index 1 is a, because the upper-case B sorts before it by byte value.
    EXPECT_EQ(list.get_entry(1).get_username(), "a");
}

TEST(ShareList, QueriesSkipRemovedEntries)
{
    list_type list = make_share_list({{"a", 4095}, {"b", 1}, {"c", 499}, {"d", 1}});
    // Unsharing keeps the entry and its permission bits and only sets the removed bit, so the
    // entry count below stays 4 while the share count falls to 2.
    list.unshare("b");
    list.unshare("d");
    EXPECT_EQ(describe(list), "a 4095, b 1 removed, c 499, d 1 removed");
    EXPECT_EQ(list.get_entry_count(), 4);
    EXPECT_EQ(list.get_share_count(), 2);

    std::vector<std::string> shares;
    // The index is a cursor: get_first_share finds the first entry that is not removed, and
    // get_next_share returns the entry at the cursor and moves it on to the next such entry, or to
    // -1. Here it goes 0, 2, -1, passing over b and stopping after c because d is removed.
    for (int index = list.get_first_share(); index != -1;) {
        std::string name;
        std::int32_t word = 0;
        list.get_next_share(index, name, word);
        shares.push_back(name + " " + std::to_string(word));
    }
    EXPECT_EQ(shares, (std::vector<std::string>{"a 4095", "c 499"}));

    std::int32_t word = 0;
    EXPECT_TRUE(list.get_permissions("c", word));
    EXPECT_EQ(word, 499);
    EXPECT_FALSE(list.get_permissions("b", word)); // present, but removed
    EXPECT_EQ(word, 1 | kRemoved);
    word = 7;
    EXPECT_FALSE(list.get_permissions("x", word)); // absent: the word is left alone
    EXPECT_EQ(word, 7);
    EXPECT_TRUE(list.contains("a"));
    EXPECT_FALSE(list.contains("b"));
    EXPECT_FALSE(list.contains("x"));
}

TEST(ShareList, EditsAndCopies)
{
    list_type list = make_share_list(5, {{"a", 1}, {"b", 1}, {"c", 1}});
    list.set_full_share("b");
    // unshare marks the entry, whereas remove deletes it and tells whether the name was there, so
    // a second remove returns false.
    list.unshare("c");
    EXPECT_TRUE(list.remove("a"));
    EXPECT_FALSE(list.remove("a"));
    EXPECT_EQ(describe(list), "b 4095, c 1 removed");

    // A copy owns its entries: changing it leaves the source alone.
    list_type copied;
    list.copy(copied);
    const auto cloned = list.clone();
    const list_type constructed(list);
    // The casts give the three pointers one type, which the braced list needs to deduce its
    // element type.
    for (const list_type* same : {static_cast<const list_type*>(&copied),
                                  static_cast<const list_type*>(cloned.get()), &constructed}) {
        EXPECT_TRUE(same->is_equal(list));
        EXPECT_EQ(same->get_share_list_timestamp(), 5u);
    }
    copied.set_share("b", 1);
    copied.set_share_list_timestamp(6);
    EXPECT_EQ(describe(list), "b 4095, c 1 removed");
    // Copying a list onto itself must keep its entries; a copy that emptied its target before
    // reading the source would lose them here.
    list.copy(list);
    EXPECT_EQ(describe(list), "b 4095, c 1 removed");

    // Purging deletes the entries marked as removed and leaves the others alone.
    list.purge_unshared();
    EXPECT_EQ(describe(list), "b 4095");
    list.remove_all();
    EXPECT_EQ(list.get_entry_count(), 0);
    // Removing all entries does not reset the timestamp.
    EXPECT_EQ(list.get_share_list_timestamp(), 5u);
}

TEST(ShareList, EqualityComparesTimestampNamesAndWords)
{
    const list_type base = make_share_list(1, {{"a", 4095}, {"b", 1}});
    const struct
    {
        const char* what;
        list_type other;
        bool equal;
    } cases[] = {
        {"same", make_share_list(1, {{"a", 4095}, {"b", 1}}), true},
        {"other timestamp", make_share_list(2, {{"a", 4095}, {"b", 1}}), false},
        {"other word", make_share_list(1, {{"a", 4095}, {"b", 499}}), false},
        {"removed word", make_share_list(1, {{"a", 4095}, {"b", 1 | kRemoved}}), false},
        {"other name", make_share_list(1, {{"a", 4095}, {"B", 1}}), false},
        {"one entry more", make_share_list(1, {{"a", 4095}, {"b", 1}, {"c", 1}}), false},
        {"one entry fewer", make_share_list(1, {{"a", 4095}}), false},
    };
    // Compared in both directions, so a comparison that walks only the entries of one side would
    // be caught by the cases with one entry more or fewer.
    for (const auto& c : cases) {
        EXPECT_EQ(base.is_equal(c.other), c.equal) << c.what;
        EXPECT_EQ(c.other.is_equal(base), c.equal) << c.what;
    }
}

// Validation, the combined view, the union, applying an edited view and the
// change between two lists, each outcome written as text.
TEST(ShareList, OperationCases)
{
    struct Case
    {
        const char* what;
        std::function<std::string()> run;
        const char* expected;
    };
    const auto validated = [](const vc::test::share_entries& entries) {
        return status_text(make_share_list(entries).validate());
    };
    const auto combined = [](const std::vector<vc::test::share_entries>& lists) {
        // The view starts empty, and combining into an empty view copies the first list; markers
        // can appear from the second list on.
        list_type view;
        for (const auto& entries : lists)
            view.combine(make_share_list(entries));
        return describe(view);
    };
    const auto united = [](const vc::test::share_entries& mine, const vc::test::share_entries& theirs) {
        list_type list = make_share_list(mine);
        list.unite(make_share_list(theirs));
        return describe(list);
    };
    const auto updated = [](const vc::test::share_entries& mine, const vc::test::share_entries& view) {
        list_type list = make_share_list(mine);
        // The returned flag is part of the expected text, so a case fails if the entries are right
        // but the report of a change is wrong.
        const bool changed = list.update_from(make_share_list(view));
        return describe(list) + (changed ? " (changed)" : " (unchanged)");
    };
    const auto changed = [](const vc::test::share_entries& before, const vc::test::share_entries& after) {
        return change_between(make_share_list(before), make_share_list(after));
    };
    const Case cases[] = {
        {"validate: one Manager",
         [&] {
             return validated({{"a", 4095}});
         },
         "ok"},
        {"validate: no Manager",
         [&] {
             return validated({{"a", 499}});
         },
         "vellumcrest_object_share_list::validate: fails minimum share requirement"},
        {"validate: empty list", [&] { return validated({}); },
         "vellumcrest_object_share_list::validate: fails minimum share requirement"},
        {"validate: Manager bits among other bits",
         [&] {
             // 0x1FFF contains all twelve bits of 4095 plus 0x1000. The Manager requirement is a
             // test for those bits, not for an equal word.
             return validated({{"a", 0x1FFF}});
         },
         "ok"},
        {"validate: removed entry",
         [&] {
             return validated({{"a", 4095}, {"b", 1 | kRemoved}});
         },
         "vellumcrest_object_share_list::validate: invalid permissions"},
        {"validate: removed Manager and no other",
         [&] {
             // This list breaks two rules, being without an active Manager and having a removed
             // entry; the invalid word is the one reported.
             return validated({{"a", 4095 | kRemoved}});
         },
         "vellumcrest_object_share_list::validate: invalid permissions"},
        {"validate: bit 29",
         [&] {
             return validated({{"a", 4095}, {"b", 1 | kDiffers}});
         },
         "vellumcrest_object_share_list::validate: invalid permissions"},
        {"validate: bit 30",
         [&] {
             return validated({{"a", 4095 | kMissing}});
         },
         "vellumcrest_object_share_list::validate: invalid permissions"},
        {"validate: a name twice",
         [] {
             // set_share keeps one entry per name, so the double name comes in through the stored
             // form, which reads without checking order or duplicates. The two entries for a are
             // not neighbours, yet validate still names them duplicates, where check_well_formed
             // would report the order.
             std::unique_ptr<list_type> list;
             EXPECT_TRUE(vc::test::IsOk(vc::test::read_share_list(
                 vc::test::stored_share_list(1, {{"a", 4095}, {"b", 1}, {"a", 1}}), list)));
             return status_text(list->validate());
         },
         "vellumcrest_object_share_list::validate: duplicate share list entries"},

        {"combine: first list copied as it is",
         [&] {
             return combined({{{"a", 4095}, {"b", 1}}});
         },
         "a 4095, b 1"},
        {"combine: two lists",
         [&] {
             // In the expected text +29 and +30 stand for the marker bits. The name a is in both
             // lists with different words and gets bit 29; b and c are each in one list only and
             // get bit 30.
             return combined({{{"a", 4095}, {"b", 1}}, {{"a", 499}, {"c", 1}}});
         },
         "a 499+29, b 1+30, c 1+30"},
        {"combine: equal words stay unmarked",
         [&] {
             return combined({{{"a", 4095}}, {{"a", 4095}}});
         },
         "a 4095"},
        {"combine: a difference is kept once seen",
         [&] {
             // The third list agrees with the 499 already in the view, but the marker from the
             // second list has to stay, since the first list still differs.
             return combined({{{"a", 4095}}, {{"a", 499}}, {{"a", 499}}});
         },
         "a 499+29"},
        {"combine: a name missing once stays marked",
         [&] {
             // b is missing from the second list only. Finding it again in the third must not
             // clear the marker.
             return combined({{{"a", 4095}, {"b", 1}}, {{"a", 4095}}, {{"a", 4095}, {"b", 1}}});
         },
         "a 4095, b 1+30"},
        {"combine: removed counts as missing",
         [&] {
             // The view shows b with bit 30 and without the removed bit: a removed entry is
             // treated as if the name were not in that list.
             return combined({{{"a", 4095}, {"b", 1 | kRemoved}}, {{"a", 4095}, {"b", 1}}});
         },
         "a 4095, b 1+30"},
        {"combine: removed on the other side counts as missing",
         [&] {
             return combined({{{"a", 4095}, {"b", 1}}, {{"a", 4095}, {"b", 1 | kRemoved}}});
         },
         "a 4095, b 1+30"},

        {"unite: larger word, new names, removed ones skipped",
         [&] {
             // a takes the larger word, c is added, and d is skipped because it is removed in the
             // other list.
             return united({{"a", 499}, {"b", 1}}, {{"a", 4095}, {"c", 1}, {"d", 1 | kRemoved}});
         },
         "a 4095, b 1, c 1"},
        {"unite: keeps the larger word",
         [&] {
             return united({{"a", 4095}}, {{"a", 1}});
         },
         "a 4095"},
        {"unite: a removed name takes the other word",
         [&] {
             // A removed entry does not count as sharing, so b comes back with the other list's
             // word.
             return united({{"a", 4095}, {"b", 1 | kRemoved}}, {{"b", 499}});
         },
         "a 4095, b 499"},
        {"unite: markers dropped when both share",
         [&] {
             // The markers must be dropped before the words are compared. With them, 1 plus bit 30
             // would be larger than 499 plus bit 29, and the wrong permission would win.
             return united({{"a", 1 | kMissing}}, {{"a", 499 | kDiffers}});
         },
         "a 499"},

        {"update_from: marked entry untouched, missing name deleted, new name added",
         [&] {
             // b is marked as differing between lists, so its own 499 is kept and the view's word
             // ignored. c is not in the view at all and is deleted, and the unmarked d is added.
             return updated({{"a", 4095}, {"b", 499}, {"c", 1}},
                            {{"a", 4095}, {"b", 1 | kDiffers}, {"d", 1}});
         },
         "a 4095, b 499, d 1 (changed)"},
        {"update_from: a name marked missing is left as it is",
         [&] {
             // Bit 30 works both ways: b keeps its word 1 although the view says 499, and c, which
             // this list does not have, is not added. Nothing changes, so the call returns false.
             return updated({{"a", 4095}, {"b", 1}},
                            {{"a", 4095}, {"b", 499 | kMissing}, {"c", 1 | kMissing}});
         },
         "a 4095, b 1 (unchanged)"},
        {"update_from: a name removed in the view is deleted",
         [&] {
             // A removal in the view deletes the entry outright; it does not leave one marked as
             // removed.
             return updated({{"a", 4095}, {"b", 1}}, {{"a", 4095}, {"b", 1 | kRemoved}});
         },
         "a 4095 (changed)"},
        {"update_from: a plain word replaces",
         [&] {
             return updated({{"a", 4095}, {"b", 1}}, {{"a", 4095}, {"b", 499}});
         },
         "a 4095, b 499 (changed)"},
        {"update_from: a plain word replaces a removed entry",
         [&] {
             // An unmarked word from the view replaces a removed one, so the user is shared with
             // again.
             return updated({{"a", 4095}, {"b", 1 | kRemoved}}, {{"a", 4095}, {"b", 1}});
         },
         "a 4095, b 1 (changed)"},
        {"update_from: the same list",
         [&] {
             return updated({{"a", 4095}, {"b", 1}}, {{"a", 4095}, {"b", 1}});
         },
         "a 4095, b 1 (unchanged)"},

        {"make_change: one addition",
         [&] {
             return changed({{"a", 4095}}, {{"a", 4095}, {"b", 1}});
         },
         "+b 1"},
        {"make_change: a changed word",
         [&] {
             // There is no separate record for a changed word: it is the addition of the new word
             // and the removal of the old one.
             return changed({{"a", 4095}, {"b", 1}}, {{"a", 4095}, {"b", 499}});
         },
         "+b 499, -b 1"},
        {"make_change: a name gone",
         [&] {
             return changed({{"a", 4095}, {"b", 1}}, {{"a", 4095}});
         },
         "-b 1"},
        {"make_change: an entry removed",
         [&] {
             // Marking an entry as removed is a changed word like any other, so the addition
             // carries the removed bit. A name that is gone altogether leaves only a removal.
             return changed({{"a", 4095}, {"b", 1}}, {{"a", 4095}, {"b", 1 | kRemoved}});
         },
         "+b 1 removed, -b 1"},
        {"make_change: a removed entry added",
         [&] {
             return changed({{"a", 4095}}, {{"a", 4095}, {"b", 1 | kRemoved}});
         },
         "+b 1 removed"},
        {"make_change: the same list",
         [&] {
             return changed({{"a", 4095}, {"b", 1}}, {{"a", 4095}, {"b", 1}});
         },
         ""},
        {"make_change: additions in the new list's order, removals after",
         [&] {
             // The removal of c's old word comes before those of a and e, although a sorts first:
             // changed words are recorded before the names that are gone.
             return changed({{"a", 4095}, {"c", 1}, {"e", 1}}, {{"b", 1}, {"c", 499}, {"d", 4095}});
         },
         "+b 1, +c 499, +d 4095, -c 1, -a 4095, -e 1"},

        {"all removed: no share",
         [] {
             list_type list = make_share_list({{"a", 4095}, {"b", 1}});
             list.unshare("a");
             list.unshare("b");
             // Both entries are still stored, but with no active one left get_first_share returns
             // -1 and the share count is 0.
             return std::to_string(list.get_first_share()) + " " + std::to_string(list.get_share_count()) +
                    " " + describe(list);
         },
         "-1 0 a 4095 removed, b 1 removed"},
        {"all removed: purged to empty",
         [] {
             list_type list = make_share_list({{"a", 4095 | kRemoved}});
             list.purge_unshared();
             return std::to_string(list.get_entry_count()) + " " + std::to_string(list.get_first_share());
         },
         "0 -1"},
    };
    for (const Case& c : cases) {
        vc::test::LogCapture log;
        EXPECT_EQ(c.run(), c.expected) << c.what;
    }
}

TEST(ShareList, ValidationFailureGoesToTheTraceLog)
{
    // Has to exist before validate runs, since the failure is logged during that call. The message
    // must be the only one and match the reason in the status.
    vc::test::LogCapture log;
    EXPECT_FALSE(make_share_list({{"a", 499}}).validate());
    EXPECT_EQ(
        log.messages(),
        std::vector<std::string>{"vellumcrest_object_share_list::validate: fails minimum share requirement"});
}

TEST(ShareList, ACombinedViewAppliedToEachListKeepsWhatTheListsDoNotShare)
{
    // Two objects shown together; the editor raises b everywhere and adds d.
    const list_type first = make_share_list({{"a", 4095}, {"b", 1}, {"c", 499}});
    const list_type second = make_share_list({{"a", 499}, {"b", 1}});
    list_type view;
    view.combine(first);
    view.combine(second);
    // a differs between the lists and c is in the first only, so both are marked. b has the same
    // word in both and stays plain, which is what lets an edit of it reach each list.
    ASSERT_EQ(describe(view), "a 499+29, b 1, c 499+30");
    view.set_share("b", 499);
    view.set_share("d", 1);

    list_type first_after(first);
    list_type second_after(second);
    // Each list keeps its own word for a, c stays in the first and is not added to the second, and
    // the plain entries b and d are applied to both.
    EXPECT_TRUE(first_after.update_from(view));
    EXPECT_TRUE(second_after.update_from(view));
    EXPECT_EQ(describe(first_after), "a 4095, b 499, c 499, d 1");
    EXPECT_EQ(describe(second_after), "a 499, b 499, d 1");
}

// Applying the recorded change to the old list gives the new one: every
// removal names an entry of the old list with its old word, every addition
// gives the new word.
TEST(ShareList, ReplayingTheChangeOnTheOldListGivesTheNewList)
{
    // The fixed seed makes a failing round come up again when the same build is rerun; the trace
    // gives its number.
    std::mt19937 random(20240607);
    const auto random_list = [&] {
        list_type list;
        const int count = static_cast<int>(random() % 7);
        for (int i = 0; i < count; ++i) {
            // One letter from a to d, once or doubled, gives just eight names, so two lists often
            // share some. That is needed to produce changed words and not only additions and
            // removals.
            const std::string name(1 + random() % 2, static_cast<char>('a' + random() % 4));
            // Words stay within the low twelve bits, with the removed bit added in about a quarter
            // of the cases. Bits 29 and 30 must not occur, because recording them in a change is
            // fatal.
            std::int32_t word = static_cast<std::int32_t>(random() % 0x1000);
            if (random() % 4 == 0)
                word |= kRemoved;
            list.set_share(name, word);
        }
        return list;
    };
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const list_type old_list = random_list();
        const list_type new_list = random_list();
        change_type change;
        new_list.make_change(old_list, change);
        ASSERT_TRUE(vc::test::IsOk(change.check_well_formed()));

        list_type replayed;
        ASSERT_TRUE(vc::test::replay_change(old_list, change, replayed)) << describe(change);
        // is_equal compares timestamps as well as entries; no timestamp is set on the random
        // lists, so the entries decide.
        EXPECT_TRUE(replayed.is_equal(new_list)) << describe(old_list) << " -> " << describe(new_list) << ": "
                                                 << describe(change) << " gives " << describe(replayed);
        // Nothing recorded for a list that stayed the same.
        change_type none;
        new_list.make_change(new_list, none);
        EXPECT_TRUE(none.is_empty());
    }
}

TEST(ShareListChange, RecordsEntriesInOrderAndCopiesThem)
{
    change_type change;
    change.add(4095, "z");
    change.add(1 | kRemoved, "a");
    change.remove(499, "m");
    EXPECT_EQ(describe(change), "+z 4095, +a 1 removed, -m 499");

    // Starts at the second and last addition, so the call both returns it and moves the index to
    // -1, the end of the walk.
    int index = 1;
    std::string name;
    std::int32_t word = 0;
    bool removed = false;
    change.get_next_addition(index, name, word, removed);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(name, "a");
    EXPECT_EQ(word, 1); // without the removed bit, which comes separately
    EXPECT_TRUE(removed);

    change_type copied;
    change.copy(copied);
    const change_type constructed(change);
    // Emptying the source after both copies shows that each holds entries of its own.
    change.remove_all();
    EXPECT_TRUE(change.is_empty());
    EXPECT_EQ(describe(copied), "+z 4095, +a 1 removed, -m 499");
    EXPECT_EQ(describe(constructed), "+z 4095, +a 1 removed, -m 499");
}

TEST(ShareListDeathTest, MisuseIsFatal)
{
    static const vc::test::FatalCase kCases[] = {
        {"next share before the first",
         [] {
             // -1 is the value the walk ends with, so calling again after the end is fatal. A loop
             // must test the index before each call.
             int index = -1;
             std::string name;
             std::int32_t word = 0;
             make_share_list({{"a", 4095}}).get_next_share(index, name, word);
         },
         "vellumcrest_object_share_list::get_next_share"},
        {"next share after the last",
         [] {
             int index = 1;
             std::string name;
             std::int32_t word = 0;
             make_share_list({{"a", 4095}}).get_next_share(index, name, word);
         },
         "vellumcrest_object_share_list::get_next_share"},
        {"next share on a removed entry",
         [] {
             // Index 0 is within the list but its entry is removed. Only an index from
             // get_first_share or a previous get_next_share is sure to name an active entry, and
             // only while the list is not edited.
             int index = 0;
             std::string name;
             std::int32_t word = 0;
             make_share_list({{"a", 4095 | kRemoved}}).get_next_share(index, name, word);
         },
         "vellumcrest_object_share_list::get_next_share"},
        {"entry out of range",
         [] {
             (void)make_share_list({{"a", 4095}}).get_entry(1);
         },
         "vellumcrest_object_share_list::get_entry"},
        {"unshare an absent name",
         [] {
             // Unlike remove, which returns false for an absent name, unshare requires the entry
             // to be there.
             make_share_list({{"a", 4095}}).unshare("b");
         },
         "vellumcrest_object_share_list::unshare"},
        {"record bit 29 as an addition", [] { change_type().add(1 | kDiffers, "a"); },
         "vellumcrest_object_share_list_change::add"},
        {"record bit 30 as a removal", [] { change_type().remove(1 | kMissing, "a"); },
         "vellumcrest_object_share_list_change::remove"},
        {"change of a combined view",
         [] {
             change_type change;
             // The list being compared carries bit 30 and the old list is empty, so make_change
             // tries to record a as an addition and the fatal check in add stops it. A combined
             // view has to be applied with update_from before a change is made.
             make_share_list({{"a", 4095 | kMissing}}).make_change(list_type(), change);
         },
         "vellumcrest_object_share_list_change::add"},
        {"next addition of an empty change",
         [] {
             // An empty change has no valid start index, not even 0, so callers must make sure
             // there is an addition first.
             int index = 0;
             std::string name;
             std::int32_t word = 0;
             bool removed = false;
             change_type().get_next_addition(index, name, word, removed);
         },
         "vellumcrest_object_share_list_change::get_next_addition"},
        {"next removal after the last",
         [] {
             change_type change;
             change.remove(1, "a");
             // The one removal is at index 0, so 1 is already past the end.
             int index = 1;
             std::string name;
             std::int32_t word = 0;
             bool removed = false;
             change.get_next_removal(index, name, word, removed);
         },
         "vellumcrest_object_share_list_change::get_next_removal"},
    };
    vc::test::expect_fatal_cases(kCases);
}

} // namespace share_list_test

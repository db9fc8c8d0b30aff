// The tree's and the user-name check's rules against the office's, and stored
// records from a hostile office or older store.
#include "users_tree_fixture.h"

#include "engine/database/files/vellumcrest_database_paths.h"
#include "engine/objects/users/vellumcrest_user_name_rules.h"
#include "server/session/office_manage_rules.h"
#include "server/store/office_store.h"
#include "ui/users/manager/user_details_checks.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace users_tree;

namespace vc::test::utree {
namespace office_rules {

// One user as a plain table row. The same rows feed both the tree's user list and the office's
// summaries, so the two sides are compared on equal data.
struct Stored
{
    std::string name;
    std::vector<std::string> path;
    bool officer;
    bool enabled;
};

// The caller must keep the returned list alive while a tree uses it, because the tree is handed
// just the raw pointer.
std::unique_ptr<vellumcrest_user_info> Office(const std::vector<Stored>& stored)
{
    auto info = std::make_unique<vellumcrest_user_info>();
    for (const Stored& entry : stored) {
        auto user = make_user(entry.name);
        user->set_section_path(entry.path);
        user->set_security_officer(entry.officer);
        user->set_enabled(entry.enabled);
        info->add(std::move(user));
    }
    return info;
}

std::vector<vc::office::user_summary> Summaries(const std::vector<Stored>& stored)
{
    // A summary has room for a section and a subsection. Missing levels become empty strings, and
    // a third level is dropped: A, B, C is passed on as A and B.
    std::vector<vc::office::user_summary> out;
    for (const Stored& entry : stored)
        out.push_back({entry.name, entry.enabled, entry.officer, entry.path.size() > 0 ? entry.path[0] : "",
                       entry.path.size() > 1 ? entry.path[1] : "", 0});
    return out;
}

// Whenever the tree opens an officer's security-officer fields (lets him
// demote or disable himself), the office must take the result.
TEST(UsersTreeOfficeRules, TheLastOfficerRuleHoldsAsTheOfficeHoldsIt)
{
    struct Case
    {
        const char* what;
        std::vector<Stored> office;
        const char* current;
        const char* other_to_disable; // disabled in the tree first, or null
    };
    // A disabled officer does not count as a remaining one. In the first row olga is stored as
    // disabled, which leaves admin as the last. In the second she is disabled during the session,
    // so the tree has to judge by its current records and not by what was loaded. In the third
    // admin is no substitute for sue, because sam's section needs an officer of its own.
    const std::vector<Case> cases = {
        {"office level, the other officer disabled",
         {{"admin", {}, true, true}, {"olga", {}, true, false}, {"zoe", {}, false, true}},
         "admin",
         nullptr},
        {"office level, the other officer disabled in this session",
         {{"admin", {}, true, true}, {"olga", {}, true, true}, {"zoe", {}, false, true}},
         "admin",
         "olga"},
        {"section level, the other officer disabled",
         {{"admin", {}, true, true}, {"sam", {"Sales"}, true, true}, {"sue", {"Sales"}, true, false}},
         "sam",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UsersTreeFixture base;
        auto users = Office(c.office);
        RecordingOwner owner;
        auto* tree = new CUsersTreeCtrl(users.get(), "Acme", base.services);
        CreateTree(*tree, owner);
        tree->Initialize(true, false);
        tree->FillTree(c.current);
        std::vector<Stored> after = c.office;
        if (c.other_to_disable != nullptr) {
            HTREEITEM other = tree->FindUserItem(c.other_to_disable);
            ASSERT_NE(other, nullptr);
            // What the details dialog does when "Account disabled" is ticked.
            users->lookup(c.other_to_disable, true)->set_enabled(false);
            // The record was changed directly, so the tree has to be told to refresh the item
            // before the officer's dialog is opened.
            tree->UpdateUserItem(other, false);
            for (Stored& s : after)
                if (s.name == c.other_to_disable)
                    s.enabled = false;
        }
        HTREEITEM own = tree->FindUserItem(c.current);
        ASSERT_NE(own, nullptr);
        ASSERT_EQ(tree->DoUserDetailsDialog(own), 1);
        const bool locked = base.dialogs.details.back().locked;
        // The office's answer to the officer demoting himself.
        const vellumcrest_user& officer = *users->lookup(c.current, true);
        // The demotion is done on a copy. The original has to stay an officer, because it is
        // passed to the office's check as the one who sends the change.
        auto demoted = officer.clone();
        demoted->set_security_officer(false);
        std::vector<const vellumcrest_user*> listed = {demoted.get()};
        // Owns the copy of the other officer. listed holds bare pointers, so this copy has to live
        // until the office's check has run.
        std::vector<std::unique_ptr<vellumcrest_user>> keep;
        if (c.other_to_disable != nullptr) {
            keep.push_back(users->lookup(c.other_to_disable, true)->clone());
            listed.push_back(keep.back().get());
        }
        // The check gets the stored state from before the session together with the changed
        // records, as the office would. An empty answer means that it accepts the change.
        const std::string office_refusal =
            vc::office::officers_kept_refusal(officer, Summaries(c.office), listed);
        // This holds in one direction: the tree may lock the fields although the office would
        // agree, but it may not leave them open when the office would refuse.
        EXPECT_TRUE(locked || office_refusal.empty())
            << "the tree lets " << c.current << " demote himself; the office refuses: " << office_refusal;
    }
}

// A name the new-user check (and so import) takes must be a name the user
// can log in with: his local folder is named after him.
TEST(UsersTreeOfficeRules, TheUserNameCheckRefusesNamesNoFolderCanHold)
{
    // The long names are about bytes, not characters. 128 two-byte characters make 256 bytes, so a
    // limit counted in characters would let them through. The last name has 1 + 254 + 2 = 257
    // bytes in 256 characters, with the two-byte character at the very end, where a cut by bytes
    // could split it.
    const std::vector<std::string> names = {".", "..", std::string(256, 'a'),
                                            [] {
                                                std::string e;
                                                for (int i = 0; i < 128; ++i)
                                                    e += "\xC3\xA9";
                                                return e;
                                            }(),
                                            "x" + std::string(254, 'b') + "\xC3\xA9"};
    for (const std::string& name : names) {
        // The length identifies the case in a failure message, as the long names themselves would
        // be unreadable there.
        SCOPED_TRACE(name.size());
        std::string folder;
        const bool folder_ok = vc::DatabaseFolderPath("/base", name, "office", folder).is_ok();
        // The full name and the mail address stay the same for each case, so the user name is the
        // one thing that varies.
        const UserDetailsInput input{QString::fromStdString(name), QStringLiteral("Full"),
                                     QStringLiteral("a@b.cd")};
        const bool dialog_ok = !CheckUserDetails(input, std::string(), UserNameTaken()).has_value();
        const bool rules_ok = vc::users::user_name_refusal(name).empty();
        // A name may be refused although a folder could hold it; the failure is a name that is
        // accepted although no folder can be made for it. The dialog and the office's rule are
        // held to this separately, since a user can be added through either.
        EXPECT_FALSE(dialog_ok && !folder_ok) << "the dialog takes a name that can never log in";
        EXPECT_FALSE(rules_ok && !folder_ok) << "the office's rule takes a name that can never log in";
    }
}

// The connect dialog lower-cases the typed name with Unicode rules; the
// office keys users by an ASCII fold. A name the new-user check or the
// office's rule (which the office, its add-user command and the import ask)
// takes must be found again at login; a user stored before keeps his name.
TEST(UsersTreeOfficeRules, TheUserNameCheckRefusesNamesTheLoginCannotFindAgain)
{
    // Three names contain a capital outside ASCII. Bob is the counterexample: his capital is
    // within ASCII, so the login's lowering and the office's fold agree on him.
    for (const std::string name : {"\xC3\x89mile", "\xC3\x96zg\xC3\xBCr", "\xCE\xA3ofia", "Bob"}) {
        SCOPED_TRACE(name);
        const UserDetailsInput input{QString::fromStdString(name), QStringLiteral("Full"),
                                     QStringLiteral("a@b.cd")};
        const bool dialog_ok = !CheckUserDetails(input, std::string(), UserNameTaken()).has_value();
        const bool rules_ok = vc::users::user_name_refusal(name).empty();
        // Repeats what the login does to the typed name. Bob becomes bob, and both fold to the
        // same key. A capital outside ASCII is lowered here but left alone by the fold, so the
        // typed name and the stored one end up with different keys.
        const std::string typed_at_login = QString::fromStdString(name).toLower().toStdString();
        const bool found_at_login = vc::office::fold_name(typed_at_login) == vc::office::fold_name(name);
        EXPECT_FALSE(dialog_ok && !found_at_login) << "the new user can never log in";
        EXPECT_FALSE(rules_ok && !found_at_login) << "the office stores a user who can never log in";
        // The same input with the stored name as second argument, so the name counts as unchanged.
        // Without this exception, the details of a user who already has such a name could not be
        // edited.
        EXPECT_FALSE(CheckUserDetails(input, name, UserNameTaken()).has_value())
            << "a stored user keeps his name";
    }
}

// The office's rule knows each capital the login lowers: every code point
// that the connect dialog's lowering changes, A to Z aside, and no other.
TEST(UsersTreeOfficeRules, TheCapitalsTheOfficesRuleRefusesAreThoseTheLoginLowers)
{
    int capitals = 0;
    // Starts just above ASCII and ends at the last Unicode code point. The surrogates from D800 to
    // DFFF are skipped, since they are not characters and have no valid UTF-8 form.
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const QString one = QString::fromUcs4(&c, 1);
        const bool lowered = one.toLower() != one;
        const bool refused = vc::users::contains_capital_outside_ascii(one.toStdString());
        // A mismatch either way is an error: a capital that is lowered but not refused locks its
        // user out, and one that is refused but not lowered bars a usable name. The loop goes on
        // after a failure, so one run lists all the differences.
        if (lowered != refused)
            ADD_FAILURE() << "U+" << std::hex << static_cast<std::uint32_t>(c)
                          << (lowered ? " is" : " is not") << " lowered at login and"
                          << (refused ? " is" : " is not") << " refused";
        capitals += lowered ? 1 : 0;
    }
    // Guards against an empty success: if neither side knew a single capital, they would agree
    // throughout the loop.
    EXPECT_GT(capitals, 0);
    // A to Z lie outside the loop's range, so they are checked here. They must be accepted,
    // because the office's fold deals with them.
    EXPECT_FALSE(vc::users::contains_capital_outside_ascii("ABCXYZ"));
}

// Collects the folder names from the outermost inwards by putting each parent in front of those
// already found. The top item is left out: a user in East below Sales gives Sales, East, and one
// directly under the top gives an empty list.
std::vector<std::string> FoldersAbove(const CUsersTreeCtrl& tree, HTREEITEM item)
{
    std::vector<std::string> folders;
    for (HTREEITEM parent = tree.GetParentItem(item); parent != nullptr && parent != tree.GetTopItem();
         parent = tree.GetParentItem(parent))
        folders.insert(folders.begin(), tree.GetItemText(parent));
    return folders;
}

// Says where a stored path should appear in the tree. Two levels count, so A, B, C gives A, B. A
// blank section puts the user at the top even if a subsection is stored. The officer's own section
// is the top item and is not repeated: Sales, West with the limit Sales gives West.
std::vector<std::string> Expected(const std::vector<std::string>& path, const std::string& limit)
{
    const std::string section = path.size() > 0 ? path[0] : "";
    const std::string sub = path.size() > 1 ? path[1] : "";
    std::vector<std::string> out;
    if (section.empty())
        return out;
    if (section != limit)
        out.push_back(section);
    if (!sub.empty())
        out.push_back(sub);
    return out;
}

// Copies each user's path under his name, so the state before an edit can be compared with the
// state after it.
std::map<std::string, std::vector<std::string>> Paths(const vellumcrest_user_info& users)
{
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& user : users.get_users())
        out[user->get_username()] = user->get_section_path();
    return out;
}

TEST(UsersTreeOfficeRules, HostileStoredOfficesFillEveryModeAndEditsTouchOnlyTheirOwnUsers)
{
    // Each office holds one kind of awkward path: three levels or a blank section, a name used
    // both as section and subsection, names that differ just in case, names with separators or
    // control characters, and a section whose one officer is disabled.
    const std::vector<std::vector<Stored>> offices = {
        {{"admin", {}, true, true}, {"tri", {"A", "B", "C"}, false, true}, {"ab", {"A", "B"}, false, true}},
        {{"admin", {}, true, true}, {"nos", {"", "X"}, true, true}, {"x", {"X"}, false, true}},
        {{"admin", {}, true, true},
         {"wes", {"West"}, false, true},
         {"sam", {"Sales", "West"}, true, true},
         {"sal", {"Sales"}, true, true}},
        {{"admin", {}, true, true},
         {"up", {"Sales"}, true, true},
         {"low", {"sales"}, false, true},
         {"lowsub", {"sales", "Sales"}, false, true}},
        {{"admin", {}, true, true},
         {"semi", {"Sales;West", "X"}, false, true},
         {"sal", {"Sales"}, true, true},
         {"sub", {"Sales", "West;X"}, false, true},
         {"ctl", {"\x01", "\x7F"}, false, true}},
        {{"admin", {}, true, true},
         {"only", {"Sales", "East"}, false, true},
         {"sal", {"Sales"}, true, false}},
    };
    struct Mode
    {
        const char* what;
        bool user_manager;
        bool document;
        const char* current;
    };
    const std::vector<Mode> modes = {{"sharing", false, true, "admin"},
                                     {"share groups", false, false, "admin"},
                                     {"user manager, office", true, false, "admin"},
                                     {"user manager, section", true, false, "sal"},
                                     {"user manager, section up", true, false, "up"}};
    int index = 0;
    for (const auto& office : offices) {
        ++index;
        for (const Mode& mode : modes) {
            SCOPED_TRACE(std::to_string(index) + " " + mode.what);
            UsersTreeFixture base;
            auto users = Office(office);
            // Not each office has the users sal and up; a mode whose current user is missing is
            // left out for that office.
            if (users->lookup(mode.current) == nullptr)
                continue;
            const auto before = Paths(*users);
            RecordingOwner owner;
            auto* tree = new CUsersTreeCtrl(users.get(), "Acme", base.services);
            CreateTree(*tree, owner);
            tree->Initialize(mode.user_manager, mode.document);
            tree->FillTree(mode.current);
            const vellumcrest_user& current = *users->lookup(mode.current, true);
            // The limit applies in user-manager mode alone. For admin it is empty as well, so he
            // sees the whole office.
            const std::string limit = mode.user_manager ? current.get_section() : "";
            for (const Stored& entry : office) {
                SCOPED_TRACE(entry.name);
                HTREEITEM item = tree->FindUserItem(entry.name);
                const std::string section = entry.path.size() > 0 ? entry.path[0] : "";
                // The comparison is exact. For up, whose limit is Sales, the user low in sales
                // must have no item, and for sal the section Sales;West is not a part of Sales.
                if (!limit.empty() && section != limit) {
                    EXPECT_EQ(item, nullptr);
                    continue;
                }
                // The sharing modes may leave out disabled users, so nothing is demanded of them
                // there. The user manager has to show them.
                if (!mode.user_manager && !entry.enabled)
                    continue;
                ASSERT_NE(item, nullptr);
                EXPECT_EQ(FoldersAbove(*tree, item), Expected(entry.path, limit));
            }
            if (!mode.user_manager)
                continue;
            // Rename every section folder in turn; only its own users move.
            std::vector<HTREEITEM> folders;
            // The folders are gathered before the first rename, so the walk from sibling to
            // sibling does not depend on how a rename changes the tree.
            for (HTREEITEM child = tree->GetChildItem(tree->GetTopItem()); child != nullptr;
                 child = tree->GetNextSiblingItem(child))
                if (tree->GetItemData(child) == kSectionItem)
                    folders.push_back(child);
            int renamed = 0;
            for (HTREEITEM folder : folders) {
                const auto paths_before = Paths(*users);
                std::set<std::string> inside;
                // In tree order, all that comes between a folder and its next sibling lies inside
                // it, subfolders included. For the last folder the sibling is null and the walk
                // runs to the end. UserOf gives null for folders, so just users are collected.
                for (HTREEITEM item = tree->GetNextItemInOrder(folder);
                     item != nullptr && item != tree->GetNextSiblingItem(folder);
                     item = tree->GetNextItemInOrder(item))
                    if (const vellumcrest_user* user = tree->UserOf(item))
                        inside.insert(user->get_username());
                // The running number gives each folder a name of its own, so that two sections
                // cannot end up sharing one.
                const std::string name = "Renamed" + std::to_string(++renamed);
                tree->RenameFolder(folder, name);
                for (const auto& [user, path] : Paths(*users)) {
                    SCOPED_TRACE(user);
                    // Membership in the folder decides, not the name. When the section West is
                    // renamed, sam in Sales, West has to keep his path although his subsection has
                    // the same name.
                    if (inside.count(user) != 0)
                        EXPECT_EQ(path.at(0), name);
                    else
                        EXPECT_EQ(path, paths_before.at(user));
                }
            }
            // Drag every non-officer to the top and back; nobody else moves.
            for (const Stored& entry : office) {
                HTREEITEM item = tree->FindUserItem(entry.name);
                // Officers are left out because the last-officer rule may refuse their move. A
                // null item belongs to a user outside the current officer's section.
                if (item == nullptr || entry.officer)
                    continue;
                SCOPED_TRACE("drag " + entry.name);
                // Taken anew for each user, because the renames above have already changed the
                // paths.
                const auto paths_before = Paths(*users);
                HTREEITEM home = tree->GetParentItem(item);
                if (home == tree->GetTopItem())
                    continue;
                // The returned item is the one to drag back. home is used again after its user has
                // left, so a folder must stay in the tree even when this empties it, as happens to
                // East with its single user.
                HTREEITEM moved = tree->DropUser(item, tree->GetTopItem());
                ASSERT_NE(moved, nullptr);
                HTREEITEM back = tree->DropUser(moved, home);
                ASSERT_NE(back, nullptr);
                EXPECT_EQ(Paths(*users), paths_before);
            }
            (void)before;
        }
    }
}

// The new-user check asks the tree whether a name is taken; the office
// refuses any name equal, without ASCII case, to a stored user's, shown in
// this tree or not.
TEST(UsersTreeOfficeRules, ANameTakenAtTheOfficeIsTakenInTheTree)
{
    UsersTreeFixture f(true, false, "alice"); // alice: officer of Sales
    // zoe stands at office level and frank in Legal, so alice's tree shows neither of them. bob
    // and CAROL differ from the stored names in case alone. The lookup therefore has to search the
    // whole user list and ignore ASCII case, not go through the visible items.
    for (const char* name : {"zoe", "frank", "bob", "CAROL", "carol"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(f.tree->IsKnownUserName(name));
    }
}

} // namespace office_rules
} // namespace vc::test::utree

/*
 * Builds a working users tree over a small fixed office, with fakes for the services the tree
 * calls. UsersTreeFixture makes the office from the OfficeUsers table, gives the tree its
 * services, then creates, configures, initializes and fills it, in that order. Tests drive the
 * tree directly, find items by name through Item and Check, and read what the fakes recorded.
 * Change messages are posted to the owner, so they are counted once TakeChangeMessages delivers
 * them.
 */
#pragma once
// A users tree over a small office: thirteen users, office-level and in two
// sections (Legal, Sales) with one subsection (Sales;East); security officers
// at each level, two disabled users and one without a key. The owner records
// the messages the tree posts; prompts are scripted; dialogs are fakes.
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "support/key_session.h"
#include "support/test_users.h"
#include "support/ui/beep_counter.h"
#include "support/ui/scripted_prompter.h"
#include "ui/components/messages/window_message.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/users_tree/ports/users_tree_dialogs.h"
#include "ui/components/users_tree/ports/users_tree_policy.h"
#include "ui/components/users_tree/users_tree_ctrl.h"

#include <QCoreApplication>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace vc::test::utree {

class FixedPolicy : public UsersTreePolicy
{
public:
    std::int32_t KeyExpiryMonths() const override { return months; }
    std::int32_t months = 24;
};

// Both dialogs return at once and keep their arguments in call order, so a test can see which user
// was opened and with which flags. details_answer is what the details dialog returns and can be
// set beforehand.
class FakeUsersTreeDialogs : public UsersTreeDialogs
{
public:
    void DoFingerprintDialog(QWidget* /*parent*/, vellumcrest_user& user) override
    {
        fingerprints.push_back(user.get_username());
    }
    bool DoUserDetailsDialog(QWidget* /*parent*/, vellumcrest_user& user, const QString& /*office_label*/,
                             const CUsersTreeCtrl& /*tree*/, bool lock_security_officer_fields,
                             bool read_only) override
    {
        details.push_back({user.get_username(), lock_security_officer_fields, read_only});
        return details_answer;
    }
    struct DetailsCall
    {
        std::string user;
        bool locked;
        bool read_only;
    };
    std::vector<std::string> fingerprints;
    std::vector<DetailsCall> details;
    bool details_answer = true;
};

class CountingWait : public WaitIndicator
{
public:
    void BeginWait() override { ++waits; }
    void EndWait() override {}
    int waits = 0;
};

// Counts the tree's change messages (2025).
class RecordingOwner : public QWidget
{
public:
    // Posted events wait in the queue, so the ones for this widget are delivered before the count
    // is read. The reset makes each call report just what came since the previous one.
    int TakeChangeMessages()
    {
        QCoreApplication::sendPostedEvents(this);
        const int count = change_messages;
        change_messages = 0;
        return count;
    }
    int change_messages = 0;

protected:
    void customEvent(QEvent* event) override
    {
        if (WindowMessageEvent* message = AsWindowMessage(event);
            message != nullptr && message->number() == users_tree::kTreeChangedMessage)
            ++change_messages;
    }
};

struct OfficeUser
{
    const char* name;
    const char* full_name;
    // Empty means that the user sits directly under the office. MakeOffice appends section and
    // subsection in turn, so a subsection needs a section: zoe gets {}, carol {"Sales"}, dave
    // {"Sales", "East"}.
    const char* section;
    const char* subsection;
    bool officer;
    bool enabled;
    bool has_key;
    std::int32_t trust;
};

// Directory order on purpose not sorted.
inline const std::vector<OfficeUser>& OfficeUsers()
{
    static const std::vector<OfficeUser> users = {
        {"zoe", "Zoe Z", "", "", false, true, true, kTrustFull},
        {"admin", "Ada Admin", "", "", true, true, true, kTrustFull},
        {"carol", "Carol C", "Sales", "", false, true, true, kTrustIndirect},
        {"Bob", "Bob B", "Sales", "", false, true, true, kTrustUntrusted},
        {"alice", "Alice A", "Sales", "", true, true, true, kTrustFull},
        {"erin", "Erin E", "Sales", "East", false, true, true, kTrustFull},
        {"dave", "Dave D", "Sales", "East", true, true, true, kTrustFull},
        {"mallory", "Mallory M", "Sales", "", false, false, true, kTrustFull},
        {"frank", "Frank F", "Legal", "", true, true, true, kTrustFull},
        {"grace", "Grace G", "Legal", "", false, true, true, kTrustUnknown},
        {"heidi", "Heidi H", "Legal", "", false, false, true, kTrustFull},
        {"ivan", "Ivan I", "Legal", "", false, true, false, kTrustFull},
        {"judy", "Judy J", "Legal", "", false, true, true, kTrustFull},
    };
    return users;
}

// One keyed user, cloned for every user with a key (making keys is slow).
inline const vellumcrest_user& KeyedTemplate()
{
    // Both objects are static, so the slow key making happens once, at the first use. The session
    // comes first because the key is made with its crypto.
    static KeySession session;
    static std::unique_ptr<vellumcrest_user> keyed =
        make_user_with_keys(session.crypto, "template", kSeedPassphrase);
    return *keyed;
}

inline std::unique_ptr<vellumcrest_user_info> MakeOffice()
{
    auto info = std::make_unique<vellumcrest_user_info>();
    for (const OfficeUser& entry : OfficeUsers()) {
        // Keyed and keyless users alike start under a borrowed name, so the fields of the entry
        // are set next, before add takes ownership of the user.
        std::unique_ptr<vellumcrest_user> user =
            entry.has_key ? KeyedTemplate().clone_public() : make_user("x");
        user->set_username(entry.name);
        user->set_full_name(entry.full_name);
        std::vector<std::string> path;
        if (*entry.section != '\0')
            path.push_back(entry.section);
        if (*entry.subsection != '\0')
            path.push_back(entry.subsection);
        user->set_section_path(path);
        user->set_security_officer(entry.officer);
        user->set_enabled(entry.enabled);
        user->trust_path.level = entry.trust;
        info->add(std::move(user));
    }
    return info;
}

// A share list from (name, word) pairs.
inline vellumcrest_object_share_list Shares(const std::vector<std::pair<std::string, std::int32_t>>& entries)
{
    vellumcrest_object_share_list list;
    for (const auto& [name, word] : entries)
        list.set_share(name, word);
    return list;
}

constexpr int kUsersTreeId = 0x4713;
inline constexpr std::uint32_t kUsersTreeStyle =
    WS_CHILD | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;

// Stops short of Initialize, so that a test can still choose the columns of its own tree.
inline void CreateTree(CUsersTreeCtrl& tree, QWidget& owner)
{
    tree.Create(kUsersTreeStyle, QRect(0, 0, 400, 300), &owner, kUsersTreeId);
}

struct UsersTreeFixture
{
    explicit UsersTreeFixture(bool user_manager = false, bool document = true, const char* current = "carol",
                              bool protect_own = true, bool read_only = false, Prompter* prompts = nullptr)
        : users(MakeOffice()), services{policy, dialogs, prompts != nullptr ? *prompts : prompter, beeper,
                                        wait}
    {
        owner.resize(400, 300);
        tree = new CUsersTreeCtrl(users.get(), "Acme", services);
        CreateTree(*tree, owner);
        // Set before Initialize and FillTree, so the first fill already runs under both settings.
        tree->SetProtectOwnManagerEntry(protect_own);
        tree->SetReadOnly(read_only);
        tree->Initialize(user_manager, document);
        tree->FillTree(current);
        // Discards what creating and filling the tree posted, so a test starts counting from zero.
        owner.TakeChangeMessages();
    }

    // Users are looked up first, so a user wins over a folder of the same name. Folders are
    // matched by exact text, and the first in tree order is taken. The result is null if neither
    // exists, as for heidi after a normal fill.
    HTREEITEM Item(const std::string& name) const
    {
        if (HTREEITEM user = tree->FindUserItem(name))
            return user;
        for (HTREEITEM item = tree->GetTopItem(); item != nullptr; item = tree->GetNextItemInOrder(item))
            if (tree->IsFolderItem(item) && tree->GetItemText(item) == name)
                return item;
        return nullptr;
    }
    // Reads the office and not the tree, so it also finds disabled users without an item. The
    // pointer is dereferenced at once, so the name must be in the office.
    vellumcrest_user& User(const std::string& name) const { return *users->lookup(name, true); }
    UsersTreeCheck Check(const std::string& name) const { return tree->GetItemCheck(Item(name)); }
    std::vector<std::string> Children(HTREEITEM parent) const
    {
        std::vector<std::string> texts;
        for (HTREEITEM child = tree->GetChildItem(parent); child != nullptr;
             child = tree->GetNextSiblingItem(child))
            texts.push_back(tree->GetItemText(child));
        return texts;
    }

    // The member order matters. Destruction runs from last to first, so owner goes first and takes
    // the tree with it while the services, fakes and users still exist. services must also follow
    // the fakes it refers to.
    std::unique_ptr<vellumcrest_user_info> users;
    FixedPolicy policy;
    FakeUsersTreeDialogs dialogs;
    ScriptedPrompter prompter;
    BeepCounter beeper;
    CountingWait wait;
    UsersTreeServices services;
    RecordingOwner owner;
    CUsersTreeCtrl* tree; // owned by owner
};

} // namespace vc::test::utree

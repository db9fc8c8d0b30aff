#pragma once
// The bench of the key signing dialogs: a fake engine in an offline session
// whose signatures the engine's own object code makes with alice's keys and
// whose trust calculation is the engine's walk over the snapshot given, the
// security session over it, the pop-up registry, the modal script and the
// scripted prompter; and a small office with real key sets, alice signed in:
//
//   alice  the current user            dave   disabled
//   bob    a security officer          erin   no key set
//   carol  a plain user
//
// Only alice is trusted at first (her own key); keys never expire. The waits
// are counted and shown as the program shows them, with the override cursor.
#include "engine/database/trust/vellumcrest_trust_walk.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "support/key_session.h"
#include "support/shell/fake_platform.h"
#include "support/test_users.h"
#include "support/ui/security_dialogs_bench.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/security/key_signing/key_signing_ids.h"
#include "ui/shell/ports/security_dialogs.h"

#include <QAbstractButton>
#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace vc::test {

inline const QString kSignKeyTitle = QStringLiteral("Vellumcrest - Sign Key");

class CursorWaitCounter : public WaitCounter
{
public:
    void BeginWait() override
    {
        WaitCounter::BeginWait();
        cursor_.BeginWait();
    }
    void EndWait() override
    {
        cursor_.EndWait();
        WaitCounter::EndWait();
    }

private:
    OverrideCursorIndicator cursor_;
};

struct KeySigningBench : SecurityDialogsBench<CursorWaitCounter>
{
    KeySigningBench()
    {
        session.policy.KeyExpiryMonths = -1;
        engine.script.key_set_fingerprint = [this](const vellumcrest_key_set& key_set, std::string& hex,
                                                   std::string& words) {
            key_set.get_fingerprint(keys.crypto, 0, hex, words);
            return true;
        };
        engine.script.sign_key_set = [this](vellumcrest_user& user, std::int32_t kind) {
            auto signature = std::make_unique<vellumcrest_user_key_signature>();
            signature->username = user.get_username();
            signature->key_index = user.get_key_index();
            signature->signature = *signer->sign_user_key_set(
                user, keys.crypto, kind == vellumcrest_user::kTransitiveKeySignature);
            kinds.push_back(kind);
            return signature;
        };
        engine.script.trust = [](vellumcrest_user_info& snapshot, bool /*verify*/) {
            static_cast<void>(vc::database::walk_web_of_trust("alice", snapshot, -1, nullptr));
        };

        signer = make_user_with_keys(keys.crypto, "alice", "alice pass phrase");
        users.add(signer->clone());
        AddUser("bob").set_security_officer(true);
        AddUser("carol");
        AddUser("dave").set_enabled(false);
        auto erin = make_user("erin");
        users.add(std::move(erin));
        engine.script.trust(users, false);
    }

    vellumcrest_user& AddUser(const std::string& name)
    {
        auto user = make_user_with_keys(keys.crypto, name, (name + " pass phrase").c_str());
        user->set_full_name(name + " full");
        vellumcrest_user& added = *user;
        users.add(std::move(user));
        return added;
    }

    std::int32_t TrustOf(const std::string& name) const { return users.lookup(name, true)->trust_path.level; }

    KeySession keys;
    // Alice's own record, whose keys sign.
    std::unique_ptr<vellumcrest_user> signer;
    vellumcrest_user_info users;
    // The kinds of the signatures made, in order.
    std::vector<std::int32_t> kinds;
};

inline QAbstractButton* ButtonOf(const QWidget* dialog, int id)
{
    return qobject_cast<QAbstractButton*>(FindControl(dialog, id));
}

inline void SelectUser(CUsersTreeCtrl& tree, const std::string& name)
{
    tree.SetCurrentItem(tree.FindUserItem(name));
}

inline std::vector<std::string> SignedNames(const vc::shell::KeySignatures& signatures)
{
    std::vector<std::string> names;
    for (const auto& signature : signatures)
        names.push_back(signature->username);
    return names;
}

// The names of the tree's user items, in tree order.
inline std::vector<std::string> ShownUsers(const CUsersTreeCtrl& tree, HTREEITEM parent = nullptr)
{
    std::vector<std::string> names;
    for (HTREEITEM item = tree.GetChildItem(parent); item != nullptr; item = tree.GetNextSiblingItem(item)) {
        if (const vellumcrest_user* user = tree.UserOf(item))
            names.push_back(user->get_username());
        const std::vector<std::string> below = ShownUsers(tree, item);
        names.insert(names.end(), below.begin(), below.end());
    }
    return names;
}

} // namespace vc::test

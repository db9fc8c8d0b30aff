#pragma once
// The bench of the account-recovery dialogs: the key signing bench's office
// (alice signed in; bob a security officer, carol plain, dave disabled, erin
// without a key set) with frank added, account recovery on (total 2,
// threshold 2), and helpers that act in the users tree as a person would.
#include "../key_signing/key_signing_bench.h"

#include "engine/crypto/recovery/vellumcrest_master_key_splits.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "ui/components/users_tree/users_tree_ctrl.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace vc::test {

inline const QString kRecoveryEnrollmentTitle = QStringLiteral("Vellumcrest - Account Recovery Enrollment");
inline const QString kRecoveryReadMeTitle = QStringLiteral("Vellumcrest - Account Recovery Read Me");
inline const QString kUntrustedUsersTitle = QStringLiteral("Vellumcrest - Untrusted Users");

struct RecoveryBench : KeySigningBench
{
    RecoveryBench()
    {
        AddUser("frank");
        session.policy.AccountRecoveryMode = 1;
        session.policy.RecoveryTotal = 2;
        session.policy.RecoveryThreshold = 2;
        engine.script.current_passphrase = "alice pass phrase";
        record = signer->clone();
    }

    // The snapshot's users trusted as if alice had signed their keys.
    void Trust(const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
            users.lookup(name, true)->trust_path.level = 3;
    }

    // The record's enrolment names these agents (the splits' secrets do not matter here).
    static void MarkEnrolled(vellumcrest_user& user, const std::vector<std::string>& agents)
    {
        auto& recovery = user.master_keys().account_recovery;
        recovery.enrolled = true;
        recovery.threshold = static_cast<std::int32_t>(agents.size());
        recovery.agent_count = static_cast<std::int32_t>(agents.size());
        for (const std::string& name : agents) {
            auto split = std::make_unique<vellumcrest_master_key_split>();
            split->name = name;
            split->key_index = 0;
            recovery.insert_split(std::move(split));
        }
    }

    // Alice's own record, which the enrolment changes.
    std::unique_ptr<vellumcrest_user> record;
};

// The user selected and Space pressed on it, as a person changes a check
// mark, and the tree's posted notice delivered.
inline void ToggleUser(CUsersTreeCtrl& tree, const std::string& name)
{
    tree.SetCurrentItem(tree.FindUserItem(name));
    QTest::keyClick(&tree, Qt::Key_Space);
    QCoreApplication::sendPostedEvents();
}

inline bool IsChecked(const CUsersTreeCtrl& tree, const std::string& name)
{
    HTREEITEM item = tree.FindUserItem(name);
    return item != nullptr && tree.GetItemCheck(item).state == users_tree::kCheckOn;
}

// The checked users, in tree order.
inline std::vector<std::string> CheckedUsers(const CUsersTreeCtrl& tree)
{
    std::vector<std::string> names;
    for (const std::string& name : ShownUsers(tree))
        if (IsChecked(tree, name))
            names.push_back(name);
    return names;
}

} // namespace vc::test

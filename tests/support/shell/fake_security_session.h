#pragma once
// The session as the security dialogs see it, for their tests: the engine,
// spell checker, prompter, wait indicator and beeper the test gives; the
// policy, the names and the users tree's key expiry as values; the debug
// lines and the warnings shown, recorded in order.
#include "ui/components/ports/beeper.h"
#include "ui/components/users_tree/ports/users_tree_dialogs.h"
#include "ui/components/users_tree/ports/users_tree_policy.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/security/office_options.h"
#include "ui/security/security_session.h"

#include <QString>

#include <vector>

namespace vc::test {

class FakeSecuritySession : public vc::security::SecuritySession
{
public:
    // All outlive the session.
    FakeSecuritySession(vc::shell::EnginePort& engine, SpellChecker& spell_checker, Prompter& prompter,
                        WaitIndicator& waits, Beeper& beeper)
        : engine_(engine), spell_checker_(spell_checker), prompter_(prompter), waits_(waits), beeper_(beeper),
          tree_policy_(policy)
    {}

    COfficeOptions policy;
    QString user_name = QStringLiteral("alice");
    QString office_name = QStringLiteral("office");
    std::vector<QString> debug_messages;
    std::vector<int> warnings;
    NoUsersTreeDialogs users_tree_dialogs;

    vc::shell::EnginePort& Engine() override { return engine_; }
    const COfficeOptions& GetOfficeOptions() const override { return policy; }
    QString GetCurrentUserName() const override { return user_name; }
    QString GetOfficeName() const override { return office_name; }
    SpellChecker& GetSpellChecker() override { return spell_checker_; }
    void ShowDebugMessage(const QString& text) override { debug_messages.push_back(text); }
    void DoWarning(int warning_kind, QWidget*) override { warnings.push_back(warning_kind); }
    Prompter& GetPrompter() override { return prompter_; }
    WaitIndicator& GetWaitIndicator() override { return waits_; }
    UsersTreeServices GetUsersTreeServices() override
    {
        return {tree_policy_, users_tree_dialogs, prompter_, beeper_, waits_};
    }

private:
    // The key expiry of the session's policy.
    class PolicyKeyExpiry : public UsersTreePolicy
    {
    public:
        explicit PolicyKeyExpiry(const COfficeOptions& policy) : policy_(policy) {}
        std::int32_t KeyExpiryMonths() const override { return policy_.KeyExpiryMonths; }

    private:
        const COfficeOptions& policy_;
    };

    vc::shell::EnginePort& engine_;
    SpellChecker& spell_checker_;
    Prompter& prompter_;
    WaitIndicator& waits_;
    Beeper& beeper_;
    PolicyKeyExpiry tree_policy_;
};

} // namespace vc::test

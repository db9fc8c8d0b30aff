#pragma once
// The bench of the security policy editor: the security session over a fake
// engine in an offline session, the pop-up registry, the modal script, the
// scripted prompter and a small office whose users snapshot the engine hands
// out afresh on each request:
//
//   alice  officer, valid key      dave   disabled
//   bob    valid key               frank  key made three years ago
//   carol  valid key
//
// The policy under edit is the bench's own; keys expire after 24 months.
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "support/key_session.h"
#include "support/log_capture.h"
#include "support/shell/fake_platform.h"
#include "support/test_users.h"
#include "support/ui/security_dialogs_bench.h"
#include "support/ui/wait_until.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/security/office_options.h"
#include "ui/security/policy_editor/office_options_dlg.h"
#include "ui/security/policy_editor/office_options_ids.h"
#include "ui/security/policy_editor/office_options_key_page.h"
#include "ui/security/policy_editor/office_options_passphrase_page.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vc::test::policy_editor {

using vc::security::COfficeOptionsDlg;
using vc::security::COfficeOptionsPropertyPage;

// The result of a sheet the test left open.
inline constexpr int kLeftOpen = -99;

inline const vellumcrest_user& PolicyEditorKeyedUser()
{
    static KeySession session;
    static std::unique_ptr<vellumcrest_user> keyed =
        make_user_with_keys(session.crypto, "template", kSeedPassphrase);
    return *keyed;
}

struct PolicyEditorBench : SecurityDialogsBench<>
{
    PolicyEditorBench()
    {
        engine.script.local_users_info = [this] { return Snapshot(); };
        engine.script.local_share_groups = [] {
            auto groups = std::make_unique<vellumcrest_share_groups>();
            groups->set_valid(true);
            return groups;
        };
        policy.PolicySet = true;
        policy.SecurityLevel = 0;
        policy.KeyExpiryMonths = 24;
        session.policy = policy;
    }

    std::unique_ptr<vellumcrest_user_info> Snapshot() const
    {
        auto users = std::make_unique<vellumcrest_user_info>();
        for (const char* name : {"alice", "bob", "carol", "dave", "frank"}) {
            std::unique_ptr<vellumcrest_user> user = PolicyEditorKeyedUser().clone_public();
            user->set_username(name);
            user->set_full_name(std::string(name) + " full");
            user->set_security_officer(std::string(name) == "alice");
            if (std::string(name) == "dave")
                user->set_enabled(false);
            if (std::string(name) == "frank")
                user->get_key_set(user->get_key_index()).creation_time -= 3 * 366 * 86400LL;
            users->add(std::move(user));
        }
        return users;
    }

    // Runs the sheet over the policy; the action runs once the sheet is open
    // and its first page initialised. A sheet the action leaves open ends
    // with kLeftOpen.
    int Run(bool wizard, const std::function<void(COfficeOptionsDlg&)>& action)
    {
        policy.SetModified(false);
        COfficeOptionsDlg sheet(policy, wizard, session, nullptr);
        modal.Expect().Run([&](QWidget*) {
            WaitInitialised(*static_cast<COfficeOptionsPropertyPage*>(sheet.GetActivePage()));
            action(sheet);
            if (sheet.isVisible())
                sheet.done(kLeftOpen);
        });
        const int result = sheet.DoModal();
        EXPECT_TRUE(modal.finished());
        return result;
    }

    static void WaitInitialised(const COfficeOptionsPropertyPage& page)
    {
        EXPECT_TRUE(WaitUntil([&] { return !page.IsInitialising(); }));
    }

    // Shows the tab and waits until its page has initialised.
    static COfficeOptionsPropertyPage& ShowTab(COfficeOptionsDlg& sheet, int index)
    {
        sheet.GetTabControl()->setCurrentIndex(index);
        auto& page = *static_cast<COfficeOptionsPropertyPage*>(sheet.GetPage(index));
        WaitInitialised(page);
        return page;
    }

    LogCapture log;
    COfficeOptions policy;
};

template <typename T> T& Control(const QWidget* owner, int id)
{
    auto* control = qobject_cast<T*>(FindControl(owner, id));
    EXPECT_NE(control, nullptr) << "no control " << id;
    return *control;
}

inline void Click(const QWidget* owner, int id)
{
    Control<QAbstractButton>(owner, id).click();
}

inline QStringList RowTexts(const QWidget* owner, int id, int column = 0)
{
    QStringList texts;
    const auto& list = Control<QTreeWidget>(owner, id);
    for (int row = 0; row < list.topLevelItemCount(); ++row)
        texts << list.topLevelItem(row)->text(column);
    return texts;
}

inline bool OkEnabled(const COfficeOptionsDlg& sheet)
{
    for (const QAbstractButton* button : sheet.findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
        if (ControlIdOf(button) == kIdOk)
            return button->isEnabled();
    }
    return false;
}

inline int CountLogLines(const LogCapture& log, const std::string& start)
{
    const std::vector<std::string> lines = log.messages();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const std::string& line) { return line.starts_with(start); }));
}

} // namespace vc::test::policy_editor

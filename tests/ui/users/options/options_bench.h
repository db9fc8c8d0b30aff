#pragma once
// The bench of the options dialog: the pop-up registry, the modal script,
// the scripted prompter, a fake sound player (with audio unless a test takes
// it away), the options copy and the policy copy at their defaults. Every
// test has empty settings of its own.
#include "support/log_capture.h"
#include "support/shell/fake_platform.h"
#include "support/ui/modal_script.h"
#include "support/ui/scripted_prompter.h"
#include "support/ui/wait_until.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/security/office_options.h"
#include "ui/shell/options/user_options.h"
#include "ui/users/options/options_ids.h"
#include "ui/users/options/options_property_page.h"
#include "ui/users/options/options_tab_dlg.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace vc::test::options_bench {

using vc::users::COptionsPropertyPage;
using vc::users::COptionsTabDlg;

// The result of a sheet the test left open.
inline constexpr int kLeftOpen = -99;

// The tabs in their order.
enum Tab { kDocuments, kMessages, kChat, kSecurity, kExtensions, kLocal, kOther, kTabCount };

struct OptionsBench
{
    vc::users::OptionsServices Services()
    {
        return {prompter, sounds, [this] { return has_audio; }};
    }

    // Runs the sheet over the options with the tab shown and initialised;
    // after answers the modal windows the action opens. A sheet the action
    // leaves open ends with kLeftOpen.
    int Run(int tab, const std::function<void(COptionsTabDlg&, COptionsPropertyPage&)>& action,
            const std::function<void(ModalScript&)>& after = {})
    {
        options.SetChanged(false);
        COptionsTabDlg sheet(options, policy, Services(), nullptr);
        modal.Expect(QString::fromLatin1(vc::users::kOptionsTitle)).Run([&](QWidget*) {
            action(sheet, ShowTab(sheet, tab));
            if (sheet.isVisible())
                sheet.done(kLeftOpen);
        });
        if (after)
            after(modal);
        const int result = sheet.DoModal();
        EXPECT_TRUE(modal.finished());
        return result;
    }

    // Shows the tab and waits until its page has initialised.
    static COptionsPropertyPage& ShowTab(COptionsTabDlg& sheet, int index)
    {
        sheet.GetTabControl()->setCurrentIndex(index);
        auto& page = *static_cast<COptionsPropertyPage*>(sheet.GetPage(index));
        EXPECT_TRUE(WaitUntil([&] { return !page.IsInitialising(); }));
        return page;
    }

    LogCapture log;
    PopupRegistry registry;
    ScopedPopupRegistry installed{registry};
    ModalScript modal;
    ScriptedPrompter prompter;
    FakeSoundPlayer sounds;
    bool has_audio = true;
    COptions options;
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

inline void Type(const QWidget* owner, int id, const QString& text)
{
    Control<QLineEdit>(owner, id).setText(text);
}

// Chooses the item with the data as the user does.
inline void Choose(const QWidget* owner, int id, int data)
{
    auto& list = Control<QComboBox>(owner, id);
    const int index = list.findData(data);
    ASSERT_GE(index, 0) << "no item " << data << " in " << id;
    list.setCurrentIndex(index);
    emit list.activated(index);
}

inline QAbstractButton* OkButton(const COptionsTabDlg& sheet)
{
    for (QAbstractButton* button : sheet.findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
        if (ControlIdOf(button) == kIdOk)
            return button;
    return nullptr;
}

// OK as the user presses it (the sheet accepts it while the button is greyed too).
inline void PressOk(COptionsTabDlg& sheet)
{
    sheet.accept();
}

} // namespace vc::test::options_bench

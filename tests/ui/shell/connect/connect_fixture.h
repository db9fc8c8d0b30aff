#pragma once
// The connect dialog on fakes: a secret store in memory, scripted questions,
// the machine's addresses and folder checks as the test sets them, and a
// program folder and data folder of its own. Settings are per test already.
#include "support/shell/fake_platform.h"
#include "support/ui/modal_script.h"
#include "support/ui/scoped_environment.h"
#include "support/ui/scripted_prompter.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/components/secure_input/obfuscated_edit.h"
#include "ui/shell/connect/connect_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>

namespace vc::test {

// The XDG data folder, where a profile without a folder gets its default,
// points into a temporary folder while the fixture lives.
class ScopedDataHome
{
public:
    QTemporaryDir folder;

private:
    ScopedEnvironmentVariable data_home_{"XDG_DATA_HOME", folder.path().toUtf8()};
};

struct ConnectFixture
{
    ScopedDataHome data_home;
    FakeSecretStore secrets;
    ScriptedPrompter prompter;
    std::vector<std::uint32_t> addresses{0x7F000001};
    QTemporaryDir program;
    QTemporaryDir data;
    bool secure = true;
    bool wipeable = true;
    QString chosen_folder; // what the folder chooser returns
    QString browse_started_at;
    PopupRegistry registry;
    ScopedPopupRegistry installed{registry};

    vc::shell::ConnectDlgServices Services()
    {
        vc::shell::ConnectDlgServices services;
        services.secrets = &secrets;
        services.prompter = &prompter;
        services.local_addresses = [this] { return addresses; };
        services.program_folder = program.path();
        services.is_secure_location = [this](const QString&) { return secure; };
        services.can_secure_delete = [this](const QString&) { return wipeable; };
        services.choose_folder = [this](const QString& initial, QWidget*) {
            browse_started_at = initial;
            return chosen_folder;
        };
        return services;
    }

    // Runs the dialog modally; the body acts on it once the profile is shown
    // and armed, and an open dialog is cancelled after it. The modal windows
    // the body opens in turn are scripted by more. Returns the dialog's result.
    int Run(vc::shell::connection_parameters& record,
            const std::function<void(vc::shell::CConnectDlg&)>& body,
            const std::function<void(ModalScript&)>& more = {})
    {
        vc::shell::CConnectDlg dialog(&record, Services());
        ModalScript script;
        script.Expect("Vellumcrest - Connect to Server").Run([&](QWidget*) {
            QCoreApplication::sendPostedEvents();
            body(dialog);
            if (dialog.isVisible())
                dialog.reject();
        });
        if (more)
            more(script);
        const int result = dialog.DoModal();
        EXPECT_TRUE(script.finished());
        return result;
    }
};

template <typename Widget> Widget* Control(const QWidget& dialog, int id)
{
    auto* control = dialog.findChild<Widget*>(QString::number(id));
    EXPECT_NE(control, nullptr) << id;
    return control;
}

inline QLineEdit* Edit(const QWidget& dialog, int id)
{
    return Control<QLineEdit>(dialog, id);
}

inline void TypePassword(const QWidget& dialog, int id, const char* text)
{
    Control<CObfuscatedEdit>(dialog, id)->SetText(ObfuscatedString(text));
    QCoreApplication::sendPostedEvents();
}

} // namespace vc::test

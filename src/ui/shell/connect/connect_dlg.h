#pragma once
// The modal dialog before every session: pick or type a connection profile,
// type the user name and pass phrase, and edit the profile's server, proxy
// and database settings (collapsed until "Settings >>"). On OK the caller's
// record holds the validated profile, which was saved and became the last
// profile. Control ids are the widgets' object names.
//
// Secrets: the remembered pass phrase and the proxy password live only in the
// SecretStore. Without a keychain, "Remember Password" is disabled and the
// proxy password is typed each time; no secret reaches the settings file.
#include "ui/components/dialogs/dialog.h"
#include "ui/shell/connect/connection_parameters.h"
#include "ui/shell/connect/intranet.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class CcapsButton;
class CObfuscatedEdit;
class COfficeOptions;
class Prompter;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vc::shell {

class SecretStore;

// What the dialog asks of the machine; tests replace any of it.
struct ConnectDlgServices
{
    SecretStore* secrets = nullptr;
    Prompter* prompter = nullptr;
    AddressSource local_addresses;
    // The folder relative database paths start from; empty: the program's.
    QString program_folder;
    std::function<bool(const QString&)> is_secure_location;
    std::function<bool(const QString&)> can_secure_delete;
    // The folder chooser (initial folder, owner); empty when cancelled.
    std::function<QString(const QString&, QWidget*)> choose_folder;
};

class CConnectDlg : public Dialog
{
    Q_OBJECT

public:
    enum ControlId : int {
        kIdProfile = 1045,
        kIdUserName = 1000,
        kIdPassword = 1071,
        kIdCapsLock = 1112,
        kIdOfficeName = 1003,
        kIdWorkOffline = 1036,
        kIdRememberPassword = 1038,
        kIdSettings = 1026,
        kIdDatabasePath = 1067,
        kIdBrowse = 1338,
        kIdResetDatabase = 1413,
        kIdInternetLabel = 1493,
        kIdInternetHost = 1073,
        kIdIntranetLabel = 1207,
        kIdIntranetHost = 1080,
        kIdIntranetSettings = 1341,
        kIdServerPort = 1005,
        kIdKeepAlive = 1120,
        kIdProxyType = 1093,
        kIdProxyHost = 1007,
        kIdProxyPort = 1083,
        kIdProxyUserName = 1084,
        kIdProxyPassword = 1072,
        kIdHelp = 57670,
    };
    static constexpr std::uint32_t kProfileShownMessage = 0x0400 + 1;
    static constexpr double kCollapsedHeightRatio = 0.385;

    // services.secrets and services.prompter are required; the rest default to
    // the machine's own.
    CConnectDlg(connection_parameters* current, ConnectDlgServices services, QWidget* parent = nullptr);
    ~CConnectDlg() override;

    // After a login: remember (or forget) the pass phrase of the named profile
    // (the session's own) and note whether the policy allows it. Without a
    // name nothing is touched. Asking to remember without a pass phrase or a
    // policy is fatal.
    static void DoRememberPassword(SecretStore& secrets, const QString& profile_name, bool remember,
                                   const ObfuscatedString& passphrase, const COfficeOptions* policy);
    // After the office accepted a new pass phrase: a pass phrase remembered
    // for the named profile (the session's own) becomes the new one, or is
    // forgotten when the keychain does not keep it, so that the next connect
    // does not send the old one. Nothing is remembered where nothing was, nor
    // without a name.
    static void ReplaceRememberedPassword(SecretStore& secrets, const QString& profile_name,
                                          const ObfuscatedString& passphrase);

    bool SettingsShown() const { return settings_shown_; }
    bool ChangeHandlerArmed() const { return change_handler_armed_; }
    bool ProtectionAvailable() const { return protection_available_; }
    QSize FullSize() const { return full_size_; }
    QStringList ProfileNames() const { return profile_names_; }
    // The balloon of the last refused OK: its title and text.
    QString LastRefusalTitle() const { return last_refusal_title_; }
    QString LastRefusalText() const { return last_refusal_text_; }

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void customEvent(QEvent* event) override;

private:
    void BuildControls();
    void LoadProfiles();
    void SetDefaultProfile();
    void SetCurrentProfile();
    void DisplayCurrentProfile();
    void DisplayHostLabels();
    void OnProfileSelected(int index);
    void OnCredentialsChanged();
    void ForgetStoredPassword();
    void UpdateRememberEnabled();
    void OnRememberPassword(bool checked);
    void OnResetLocalDatabase(bool checked);
    void OnIntranetSettings();
    void OnBrowse();
    void OnSettings();
    void OnProxyType(int index);
    void EnableProxy();
    void ReadControls();
    bool ValidateCurrentProfile();
    bool CheckDatabaseLocation();
    void Refuse(QWidget* control, const QString& title, const QString& text, bool in_settings);
    void SaveCurrentProfileToRegistry();
    void PostProfileShown();
    void OnProfileShown();
    void CompleteDataDirectory(connection_parameters& profile) const;
    bool OutsideIntranet(const connection_parameters& profile) const;

    connection_parameters* current_;
    ConnectDlgServices services_;
    QStringList profile_names_;
    std::map<QString, std::unique_ptr<connection_parameters>> profiles_;

    QComboBox* profile_box_ = nullptr;
    QLineEdit* user_name_ = nullptr;
    CObfuscatedEdit* password_ = nullptr;
    CcapsButton* caps_lock_ = nullptr;
    QLineEdit* office_name_ = nullptr;
    QCheckBox* work_offline_ = nullptr;
    QCheckBox* remember_password_ = nullptr;
    QPushButton* settings_button_ = nullptr;
    QLineEdit* database_path_ = nullptr;
    QPushButton* browse_ = nullptr;
    QCheckBox* reset_database_ = nullptr;
    QLabel* internet_label_ = nullptr;
    QLineEdit* internet_host_ = nullptr;
    QLabel* intranet_label_ = nullptr;
    QLineEdit* intranet_host_ = nullptr;
    QPushButton* intranet_settings_ = nullptr;
    QLineEdit* server_port_ = nullptr;
    QLineEdit* keep_alive_ = nullptr;
    QComboBox* proxy_type_ = nullptr;
    QLineEdit* proxy_host_ = nullptr;
    QLineEdit* proxy_port_ = nullptr;
    QLineEdit* proxy_user_name_ = nullptr;
    CObfuscatedEdit* proxy_password_ = nullptr;
    std::vector<QWidget*> settings_widgets_;

    QString last_refusal_title_;
    QString last_refusal_text_;
    QSize full_size_;
    bool settings_shown_ = true;
    bool change_handler_armed_ = false;
    bool protection_available_ = false;
};

} // namespace vc::shell

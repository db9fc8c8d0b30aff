/*
 * Lets the user pick or type a connection profile, checks it and saves it. OnInitDialog loads the
 * stored profiles, copies one into the caller's connection_parameters and shows it; field edits
 * stay in the controls until OnOK, where ValidateCurrentProfile reads them back and
 * SaveCurrentProfileToRegistry writes them. The intranet settings go straight into the caller's
 * structure instead. The flag change_handler_armed_ tells typing from filling by code, because a
 * typed change deletes the remembered password. The static functions at the end handle that
 * password without a dialog.
 */
#include "ui/shell/connect/connect_dlg.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_folder_checks.h"
#include "engine/foundation/utilities/vellumcrest_utilities_folders.h"
#include "ui/components/balloon/balloon_help.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/components/messages/window_message.h"
#include "ui/components/ports/folder_questions.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/secure_input/caps_button.h"
#include "ui/components/secure_input/edit_notifications.h"
#include "ui/components/secure_input/obfuscated_edit.h"
#include "ui/components/shell/folder_chooser.h"
#include "ui/components/shell/secure_delete_check.h"
#include "ui/components/warnings/database_path_warning.h"
#include "ui/components/warnings/warning_dlg_no_options.h"
#include "ui/security/office_options.h"
#include "ui/shell/connect/connect_intranet_dlg.h"
#include "ui/shell/connect/connect_settings.h"
#include "ui/shell/connect/connect_validation.h"
#include "ui/shell/platform/local_addresses.h"
#include "ui/shell/ports/secret_store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace vc::shell {

namespace {

const QString kCaption = QStringLiteral("Vellumcrest");
constexpr int kWarningRememberPassword = 12;

// Gives the widget its number both as control id and as object name, so it can be found either
// way, and returns it so that the call can wrap the construction.
template <typename Widget> Widget* Named(Widget* widget, int id)
{
    SetControlId(widget, id);
    widget->setObjectName(QString::number(id));
    return widget;
}

bool AskYesNo(Prompter& prompter, QWidget* parent, const QString& text)
{
    // Any answer other than Yes, such as closing the question, counts as No.
    return prompter.Prompt(parent, text, kCaption, PromptIcon::Warning, PromptButtons::YesNo) ==
           PromptAnswer::Yes;
}

} // namespace

CConnectDlg::CConnectDlg(connection_parameters* current, ConnectDlgServices services, QWidget* parent)
    : Dialog(parent), current_(current), services_(std::move(services))
{
    // The caller's structure, the secret store and the prompter have no default and must be
    // supplied; the structure is written through this pointer, so it has to outlive the dialog.
    if (current_ == nullptr || services_.secrets == nullptr || services_.prompter == nullptr)
        VC_FATAL("CConnectDlg::CConnectDlg");
    if (!services_.local_addresses)
        services_.local_addresses = &LocalIpv4Addresses;
    if (services_.program_folder.isEmpty())
        services_.program_folder = QCoreApplication::applicationDirPath();
    // The remaining services are filled in just where the caller left them empty, so a caller can
    // replace a single one, for instance the folder chooser.
    if (!services_.is_secure_location)
        services_.is_secure_location = [](const QString& path) {
            return IsSecureDatabaseLocation(path.toStdString());
        };
    if (!services_.can_secure_delete)
        services_.can_secure_delete = [](const QString& path) {
            return CanSecureDeleteIfCompressed(path.toStdString());
        };
    if (!services_.choose_folder)
        services_.choose_folder = [](const QString& initial, QWidget* owner) {
            return ChooseFolder(initial, owner, QStringLiteral("Select Database Path..."));
        };
    // Comes after the checks above, since the Help button is wired to the prompter here.
    BuildControls();
}

CConnectDlg::~CConnectDlg() = default;

void CConnectDlg::BuildControls()
{
    setWindowTitle(QStringLiteral("Vellumcrest - Connect to Server"));
    auto* layout = new QGridLayout(this);
    int row = 0;
    // Adds a label, a field and an optional third widget as one grid row. With settings set, all
    // of them join settings_widgets_, the list OnSettings shows and hides. The label is returned
    // because the two host labels change their text later.
    const auto add_row = [&](const QString& label, QWidget* field, bool settings, QWidget* extra = nullptr) {
        auto* label_widget = new QLabel(label, this);
        layout->addWidget(label_widget, row, 0);
        layout->addWidget(field, row, 1);
        if (extra != nullptr)
            layout->addWidget(extra, row, 2);
        if (settings) {
            settings_widgets_.push_back(label_widget);
            settings_widgets_.push_back(field);
            if (extra != nullptr)
                settings_widgets_.push_back(extra);
        }
        ++row;
        return label_widget;
    };

    profile_box_ = Named(new QComboBox(this), kIdProfile);
    profile_box_->setEditable(true);
    // Otherwise Enter would add the typed name to the list, and OnProfileSelected would take it
    // for a stored profile.
    profile_box_->setInsertPolicy(QComboBox::NoInsert);
    add_row(QStringLiteral("Profile:"), profile_box_, false);
    user_name_ = Named(new QLineEdit(this), kIdUserName);
    add_row(QStringLiteral("Username:"), user_name_, false);
    password_ = Named(new CObfuscatedEdit(this), kIdPassword);
    caps_lock_ = Named(new CcapsButton(QStringLiteral("Caps Lock"), this), kIdCapsLock);
    add_row(QStringLiteral("Password:"), password_, false, caps_lock_);
    office_name_ = Named(new QLineEdit(this), kIdOfficeName);
    add_row(QStringLiteral("Office Name:"), office_name_, false);
    work_offline_ = Named(new QCheckBox(QStringLiteral("Work Offline"), this), kIdWorkOffline);
    remember_password_ = Named(new QCheckBox(QStringLiteral("Remember Password"), this), kIdRememberPassword);
    settings_button_ = Named(new QPushButton(QStringLiteral("&Settings <<"), this), kIdSettings);
    layout->addWidget(work_offline_, row, 0);
    layout->addWidget(remember_password_, row, 1);
    layout->addWidget(settings_button_, row, 2);
    ++row;

    database_path_ = Named(new QLineEdit(this), kIdDatabasePath);
    browse_ = Named(new QPushButton(QStringLiteral("&Browse..."), this), kIdBrowse);
    add_row(QStringLiteral("Database Path:"), database_path_, true, browse_);
    reset_database_ = Named(new QCheckBox(QStringLiteral("Reset Local Database"), this), kIdResetDatabase);
    layout->addWidget(reset_database_, row++, 1);
    // This row is laid out without add_row, so it has to be entered in the list by hand or it
    // would stay visible when the settings are collapsed.
    settings_widgets_.push_back(reset_database_);
    internet_host_ = Named(new QLineEdit(this), kIdInternetHost);
    internet_label_ =
        Named(add_row(QStringLiteral("Internet Server Host:"), internet_host_, true), kIdInternetLabel);
    intranet_host_ = Named(new QLineEdit(this), kIdIntranetHost);
    intranet_settings_ =
        Named(new QPushButton(QStringLiteral("&Intranet Settings..."), this), kIdIntranetSettings);
    intranet_label_ =
        Named(add_row(QStringLiteral("Intranet Server Host:"), intranet_host_, true, intranet_settings_),
              kIdIntranetLabel);
    server_port_ = Named(new QLineEdit(this), kIdServerPort);
    add_row(QStringLiteral("Server Port:"), server_port_, true);
    keep_alive_ = Named(new QLineEdit(this), kIdKeepAlive);
    add_row(QStringLiteral("Keep Alive Timeout:"), keep_alive_, true,
            new QLabel(QStringLiteral("seconds"), this));
    proxy_type_ = Named(new QComboBox(this), kIdProxyType);
    add_row(QStringLiteral("Proxy:"), proxy_type_, true);
    proxy_host_ = Named(new QLineEdit(this), kIdProxyHost);
    add_row(QStringLiteral("Proxy Server Host:"), proxy_host_, true);
    proxy_port_ = Named(new QLineEdit(this), kIdProxyPort);
    add_row(QStringLiteral("Proxy Server Port:"), proxy_port_, true);
    proxy_user_name_ = Named(new QLineEdit(this), kIdProxyUserName);
    add_row(QStringLiteral("Proxy Username:"), proxy_user_name_, true);
    proxy_password_ = Named(new CObfuscatedEdit(this), kIdProxyPassword);
    add_row(QStringLiteral("Proxy Password:"), proxy_password_, true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* help =
        Named(buttons->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole), kIdHelp);
    ConnectHelpButton(*help, services_.prompter, HelpTopic::Connecting);
    layout->addWidget(buttons, row, 0, 1, 3);
    connect(buttons, &QDialogButtonBox::accepted, this, &CConnectDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CConnectDlg::reject);

    // activated is emitted for a choice by the user, not for setCurrentIndex, so LoadProfiles can
    // select an item without starting OnProfileSelected.
    connect(profile_box_, qOverload<int>(&QComboBox::activated), this, &CConnectDlg::OnProfileSelected);
    // Picking an item changes the edit text too; that text is found in the list and left to
    // OnProfileSelected. A text matching no item is a new name and counts as changed credentials.
    connect(profile_box_, &QComboBox::editTextChanged, this, [this] {
        if (profile_box_->findText(profile_box_->currentText(), Qt::MatchExactly) < 0)
            OnCredentialsChanged();
    });
    connect(user_name_, &QLineEdit::textChanged, this, &CConnectDlg::OnCredentialsChanged);
    connect(office_name_, &QLineEdit::textChanged, this, &CConnectDlg::OnCredentialsChanged);
    // clicked, unlike toggled, is not emitted by setChecked, so the handlers can take a tick back
    // without being called again.
    connect(remember_password_, &QCheckBox::clicked, this, &CConnectDlg::OnRememberPassword);
    connect(reset_database_, &QCheckBox::clicked, this, &CConnectDlg::OnResetLocalDatabase);
    connect(settings_button_, &QPushButton::clicked, this, &CConnectDlg::OnSettings);
    connect(browse_, &QPushButton::clicked, this, &CConnectDlg::OnBrowse);
    connect(intranet_settings_, &QPushButton::clicked, this, &CConnectDlg::OnIntranetSettings);
    connect(proxy_type_, qOverload<int>(&QComboBox::activated), this, &CConnectDlg::OnProxyType);
}

void CConnectDlg::OnInitDialog()
{
    caps_lock_->Refresh();
    // The item data, not the position or the text, is what ReadControls, OnProxyType and
    // EnableProxy read, so a new entry needs a case in both switches and in the check before
    // saving.
    proxy_type_->addItem(QStringLiteral("None"), kProxyNone);
    proxy_type_->addItem(QStringLiteral("SOCKS4"), kProxySocks4);
    proxy_type_->addItem(QStringLiteral("HTTP"), kProxyHttp);
    // A current item must exist before OnSettings or EnableProxy run, because they switch on its
    // data.
    proxy_type_->setCurrentIndex(0);
    // One question to the keychain per dialog.
    protection_available_ = services_.secrets->IsAvailable();
    if (!protection_available_)
        remember_password_->setEnabled(false);
    // The full size makes room for the star that marks the host in use.
    internet_label_->setText(QStringLiteral("*Internet Server Host:"));
    intranet_label_->setText(QStringLiteral("*Intranet Server Host:"));
    adjustSize();
    // Measured while the settings rows are still shown and both host labels carry the star, so
    // opening the settings later can return to a size that fits either label.
    full_size_ = size();
    // OnSettings toggles, so with the rows shown as built this call collapses the dialog. It must
    // follow the measuring above, as the collapsed height is a share of full_size_.
    OnSettings();
    // The order matters: loading fills current_, displaying copies it into the fields, and the
    // posted message then arms the change handler.
    LoadProfiles();
    DisplayCurrentProfile();
    PostProfileShown();
}

// Call this after the fields are filled. Posted earlier, the message would arm the handler ahead
// of the password field's queued notifications, and one of those would delete the stored password.
void CConnectDlg::PostProfileShown()
{
    PostWindowMessage(this, kProfileShownMessage, 0, 0);
}

void CConnectDlg::customEvent(QEvent* event)
{
    // Events that are not window messages go to the base class. The password field reports its
    // edits as a command message, with notification and control id packed into the first value,
    // unlike the line edits with their textChanged signal.
    WindowMessageEvent* message = AsWindowMessage(event);
    if (message == nullptr) {
        Dialog::customEvent(event);
        return;
    }
    if (message->number() == kProfileShownMessage) {
        OnProfileShown();
    } else if (message->number() == kWmCommand && CommandNotification(message->first()) == kEnChange &&
               CommandControlId(message->first()) == kIdPassword) {
        OnCredentialsChanged();
    }
}

// Arms the change handler once the notifications of filling the fields are
// through: they were queued before this message.
void CConnectDlg::OnProfileShown()
{
    change_handler_armed_ = true;
}

bool CConnectDlg::OutsideIntranet(const connection_parameters& profile) const
{
    // The local addresses are asked for anew on each call, so the answer follows the network as it
    // is at that moment.
    return HasAddressOutsideIntranet(profile, services_.local_addresses());
}

void CConnectDlg::CompleteDataDirectory(connection_parameters& profile) const
{
    // The qualified name is needed: unqualified, it would find this member function and not the
    // free function of the same name.
    profile.data_directory = vc::shell::CompleteDataDirectory(profile.data_directory);
}

void CConnectDlg::LoadProfiles()
{
    profiles_.clear();
    profile_names_.clear();
    profile_box_->clear();
    profile_names_ = ReadProfileNames();
    const QString last_profile = GetLastProfileName();
    QString selected;
    for (const QString& name : std::as_const(profile_names_)) {
        auto profile = std::make_unique<connection_parameters>();
        ReadProfileValues(name, *profile);
        // Worked out from the present addresses, replacing whatever the stored values gave, so the
        // same profile can use another host on another network.
        profile->use_internet_host = OutsideIntranet(*profile);
        if (protection_available_) {
            // A stored, non-empty password turns the remember flag on; if nothing is loaded, the
            // flag keeps the value read with the profile.
            if (services_.secrets->Load(SecretKey(name, kRememberPasswordValue), profile->password))
                profile->remember_password = !profile->password.IsEmpty();
            services_.secrets->Load(SecretKey(name, kProxyPasswordValue), profile->proxy_password);
        }
        CompleteDataDirectory(*profile);
        profiles_[name] = std::move(profile);
        if (name == last_profile)
            selected = name;
        profile_box_->addItem(name);
    }
    // The last used profile may have been removed or never recorded; the first name in the list
    // then takes its place.
    if (selected.isEmpty() && !profile_names_.isEmpty())
        selected = profile_names_.front();
    if (!selected.isEmpty()) {
        // The item has to be selected first, because SetCurrentProfile goes by the text in the
        // box.
        profile_box_->setCurrentIndex(profile_box_->findText(selected, Qt::MatchExactly));
        SetCurrentProfile();
    } else {
        // With no stored profile the box offers a name to save under, and the fields show default
        // values.
        profile_box_->addItem(QStringLiteral("My Profile"));
        profile_box_->setCurrentIndex(0);
        SetDefaultProfile();
    }
}

void CConnectDlg::SetDefaultProfile()
{
    *current_ = connection_parameters();
    // Default values know nothing of the network, so the host choice is worked out here as
    // LoadProfiles does for stored profiles.
    current_->use_internet_host = OutsideIntranet(*current_);
    CompleteDataDirectory(*current_);
}

void CConnectDlg::SetCurrentProfile()
{
    const auto found = profiles_.find(profile_box_->currentText());
    // Callers must have a loaded profile's name in the box; any other text is fatal.
    if (found == profiles_.end())
        VC_FATAL("CConnectDlg::SetCurrentProfile");
    *current_ = *found->second;
    // The assignment before this copies the profile, so edits do not reach profiles_, and choosing
    // the profile again brings its loaded values back. The remember flag follows from whether a
    // password was loaded.
    current_->remember_password = !found->second->password.IsEmpty();
}

void CConnectDlg::DisplayCurrentProfile()
{
    if (current_->remember_password_enabled) {
        password_->ClearText();
        password_->SecureText().Set(current_->password);
        password_->UpdateDisplay();
    }
    remember_password_->setChecked(!current_->password.IsEmpty() && current_->remember_password_enabled);
    // Looks at the password field, so it has to come after the field was filled.
    UpdateRememberEnabled();
    // setText emits textChanged at once and so reaches OnCredentialsChanged, which does nothing
    // while the handler is not armed; armed, it would delete the password of the profile being
    // shown.
    user_name_->setText(current_->user_name);
    office_name_->setText(current_->office_name);
    work_offline_->setChecked(current_->work_offline);
    database_path_->setText(current_->data_directory);
    internet_host_->setText(current_->internet_server_host);
    intranet_host_->setText(current_->intranet_server_host);
    server_port_->setText(current_->server_port);
    keep_alive_->setText(current_->keep_alive_timeout);
    // Resetting is not taken over from the profile: it has to be ticked and confirmed again each
    // time a profile is shown.
    reset_database_->setChecked(false);
    DisplayHostLabels();
    // findData gives -1 for a proxy type not in the list; the first entry, None, is shown then.
    const int proxy_index = proxy_type_->findData(current_->proxy_type);
    proxy_type_->setCurrentIndex(proxy_index < 0 ? 0 : proxy_index);
    // Reads the selected proxy type, so the selection above must come first.
    EnableProxy();
    proxy_host_->setText(current_->proxy_server_host);
    proxy_port_->setText(current_->proxy_server_port);
    proxy_user_name_->setText(current_->proxy_user_name);
    proxy_password_->SetText(current_->proxy_password);
    // The cursor starts where typing is needed: in the user name if there is none, else in the
    // password.
    if (user_name_->text().isEmpty())
        user_name_->setFocus();
    else
        password_->setFocus();
}

void CConnectDlg::DisplayHostLabels()
{
    // The star marks the host that will be used.
    const bool internet = current_->use_internet_host;
    internet_label_->setText(internet ? QStringLiteral("*Internet Server Host:")
                                      : QStringLiteral("Internet Server Host:"));
    intranet_label_->setText(internet ? QStringLiteral("Intranet Server Host:")
                                      : QStringLiteral("*Intranet Server Host:"));
}

void CConnectDlg::OnProfileSelected(int index)
{
    // A text that is not the chosen item's is treated like a typed name, so SetCurrentProfile is
    // not asked for a profile it may not have.
    if (index < 0 || profile_box_->itemText(index) != profile_box_->currentText()) {
        OnCredentialsChanged();
        return;
    }
    // Disarmed before the fields are filled, since their change signals would otherwise forget the
    // password of the profile just chosen. PostProfileShown arms the handler again.
    change_handler_armed_ = false;
    SetCurrentProfile();
    DisplayCurrentProfile();
    PostProfileShown();
}

void CConnectDlg::UpdateRememberEnabled()
{
    // Ticking makes sense with a keychain to store in, a profile that permits remembering and a
    // password to remember; if one is missing, the box is disabled.
    remember_password_->setEnabled(protection_available_ && current_->remember_password_enabled &&
                                   !password_->SecureText().IsEmpty());
}

void CConnectDlg::ForgetStoredPassword()
{
    // Goes by the name in the box at this moment: after Work is edited to Work2, the entry of
    // Work2 is removed and that of Work stays.
    const QString name = profile_box_->currentText();
    if (protection_available_)
        services_.secrets->Remove(SecretKey(name, kRememberPasswordValue));
    else
        WriteRememberPasswordEnabled(name, false);
}

void CConnectDlg::OnCredentialsChanged()
{
    // Changes made by the dialog's own filling end here, before anything is deleted.
    if (!change_handler_armed_)
        return;
    remember_password_->setChecked(false);
    ForgetStoredPassword();
    UpdateRememberEnabled();
}

void CConnectDlg::OnRememberPassword(bool checked)
{
    // Unticking deletes the stored password at once, not on OK, so Cancel does not bring it back.
    if (!checked) {
        ForgetStoredPassword();
        return;
    }
    bool show_again = true;
    CWarningDlgNoOptions warning(&show_again, kWarningRememberPassword, this);
    if (warning.DoModal() == kKilledResult)
        return;
    // Agreeing stores nothing yet; the tick is read by ReadControls, and DoRememberPassword does
    // the storing.
    if (!AskYesNo(*services_.prompter, this,
                  QStringLiteral("The remember password option may reduce the security of your data.  "
                                 "Are you sure you want to take this action?")))
        remember_password_->setChecked(false);
}

void CConnectDlg::OnResetLocalDatabase(bool checked)
{
    if (!checked)
        return;
    // Nothing is deleted here; the tick is passed on as reset_local_database when the controls are
    // read.
    if (!AskYesNo(
            *services_.prompter, this,
            QStringLiteral("Resetting your local database will remove all local data.\n"
                           "When you connect to the Vellumcrest server, your database will be synchronized.\n"
                           "Are you sure you want to take this action?")))
        reset_database_->setChecked(false);
}

void CConnectDlg::OnIntranetSettings()
{
    // The dialog gets pointers to the four range flags in current_, so a change is there as soon
    // as that dialog writes it, without waiting for OK in this one.
    CConnectIntranetDlg dialog(&current_->use_intranet_10, &current_->use_intranet_172_16,
                               &current_->use_intranet_192_168, &current_->use_intranet_169_254, this);
    if (dialog.DoModal() != kIdOk)
        return;
    // Which ranges count as intranet decides whether the internet host is used, so the choice is
    // worked out again before the star is moved.
    current_->use_internet_host = OutsideIntranet(*current_);
    DisplayHostLabels();
}

void CConnectDlg::OnBrowse()
{
    const QString folder = services_.choose_folder(database_path_->text(), this);
    // An empty result means no folder was chosen, and the path in the field stays.
    if (!folder.isEmpty())
        database_path_->setText(folder);
}

void CConnectDlg::OnSettings()
{
    // This is a toggle: a caller that wants the settings open has to test settings_shown_ first,
    // or it would close them.
    settings_shown_ = !settings_shown_;
    for (QWidget* widget : settings_widgets_)
        widget->setVisible(settings_shown_);
    // The layout's minimum size follows the hidden rows only once it ran.
    layout()->activate();
    const std::vector<QWidget*> controls = {database_path_, reset_database_, browse_,
                                            internet_host_, intranet_host_,  intranet_settings_,
                                            server_port_,   keep_alive_,     proxy_type_};
    for (QWidget* control : controls)
        control->setEnabled(settings_shown_);
    // The four proxy fields are not in the list above because their state when shown depends on
    // the proxy type; EnableProxy sets it further down.
    if (!settings_shown_) {
        for (QWidget* control :
             {static_cast<QWidget*>(proxy_host_), static_cast<QWidget*>(proxy_port_),
              static_cast<QWidget*>(proxy_user_name_), static_cast<QWidget*>(proxy_password_)})
            control->setEnabled(false);
        settings_button_->setText(QStringLiteral("&Settings >>"));
        resize(full_size_.width(), static_cast<int>(full_size_.height() * kCollapsedHeightRatio));
        return;
    }
    EnableProxy();
    settings_button_->setText(QStringLiteral("&Settings <<"));
    resize(full_size_);
    if (const QScreen* screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        // Growing can push the lower edge off the screen; the dialog is then centred vertically
        // and keeps its x. With 1000 pixels available from 0 and a frame 600 high, it moves to y =
        // 200.
        if (frameGeometry().bottom() > available.bottom())
            move(x(), available.top() + (available.height() - frameGeometry().height()) / 2);
    }
}

void CConnectDlg::OnProxyType(int)
{
    // Runs when the user chooses a type, not when a profile is shown, so saved ports survive
    // loading. A choice overwrites typed ports: SOCKS4 sets the proxy port to 1080, HTTP sets it
    // to 80 and the server port to 443, and None leaves both as they are.
    switch (proxy_type_->currentData().toInt()) {
    case kProxyNone:
        break;
    case kProxySocks4:
        proxy_port_->setText(QStringLiteral("1080"));
        break;
    case kProxyHttp:
        server_port_->setText(QStringLiteral("443"));
        proxy_port_->setText(QStringLiteral("80"));
        break;
    default:
        VC_FATAL("CConnectDlg::OnProxyType");
    }
    EnableProxy();
}

void CConnectDlg::EnableProxy()
{
    bool host = false;
    bool credentials = false;
    // None disables all four fields, SOCKS4 enables host and port, and HTTP also the user name and
    // password. SOCKS4 itself has no password, so those two fields stay disabled for it.
    switch (proxy_type_->currentData().toInt()) {
    case kProxyNone:
        break;
    case kProxySocks4:
        host = true;
        break;
    case kProxyHttp:
        host = true;
        credentials = true;
        break;
    default:
        VC_FATAL("CConnectDlg::EnableProxy");
    }
    proxy_host_->setEnabled(host);
    proxy_port_->setEnabled(host);
    proxy_user_name_->setEnabled(credentials);
    proxy_password_->setEnabled(credentials);
}

void CConnectDlg::ReadControls()
{
    current_->user_name = user_name_->text();
    current_->password.Set(password_->SecureText());
    current_->office_name = office_name_->text();
    current_->work_offline = work_offline_->isChecked();
    current_->remember_password = remember_password_->isChecked();
    current_->reset_local_database = reset_database_->isChecked();
    current_->data_directory = database_path_->text();
    current_->internet_server_host = internet_host_->text();
    current_->intranet_server_host = intranet_host_->text();
    current_->server_port = server_port_->text();
    current_->keep_alive_timeout = keep_alive_->text();
    current_->proxy_type = proxy_type_->currentData().toInt();
    current_->proxy_server_host = proxy_host_->text();
    current_->proxy_server_port = proxy_port_->text();
    current_->proxy_user_name = proxy_user_name_->text();
    current_->proxy_password.Set(proxy_password_->SecureText());
}

void CConnectDlg::Refuse(QWidget* control, const QString& title, const QString& text, bool in_settings)
{
    // A hidden control can neither take the focus nor show where the balloon points, so the
    // settings are opened first when the refused field is among them.
    if (in_settings && !settings_shown_)
        OnSettings();
    last_refusal_title_ = title;
    last_refusal_text_ = text;
    ShowBalloonAtControl(control, title, text, this);
    control->setFocus();
}

bool CConnectDlg::ValidateCurrentProfile()
{
    // The checks work on the copy in current_, not on the fields. They stop at the first refusal,
    // and current_ then already holds the new entries, even if the user cancels afterwards.
    ReadControls();
    const QString forbidden = ForbiddenNameCharacterList();
    if (current_->user_name.isEmpty()) {
        Refuse(user_name_, QStringLiteral("Invalid User Name"),
               QStringLiteral("Please enter a valid user name"), false);
        return false;
    }
    if (!IsAcceptableAccountName(current_->user_name)) {
        Refuse(user_name_, QStringLiteral("Invalid User Name"),
               QStringLiteral("The user name cannont contain any of the following characters:\n") + forbidden,
               false);
        return false;
    }
    // Lower case is applied to the copy after the checks, so Smith is saved as smith while the
    // field keeps what was typed.
    current_->user_name = current_->user_name.toLower();
    if (current_->password.IsEmpty()) {
        Refuse(password_, QStringLiteral("Invalid Password"),
               QStringLiteral("Please enter a valid user password"), false);
        return false;
    }
    if (current_->office_name.isEmpty()) {
        Refuse(office_name_, QStringLiteral("Invalid Office Name"),
               QStringLiteral("Please enter a valid office name"), false);
        return false;
    }
    if (!IsAcceptableAccountName(current_->office_name)) {
        Refuse(office_name_, QStringLiteral("Invalid Office Name"),
               QStringLiteral("The office name cannont contain any of the following characters:\n") +
                   forbidden,
               false);
        return false;
    }
    current_->office_name = current_->office_name.toLower();

    // A path refused for its ".." gets a prompt with its own text, and the function ends there;
    // the other two results go on to the folder check.
    switch (ResolveRelativeDatabasePath(services_.program_folder, current_->data_directory)) {
    case RelativePathResult::ParentRefused:
        services_.prompter->Prompt(this, QStringLiteral("You can use '.' but not '..' in the database path."),
                                   kCaption, PromptIcon::Warning, PromptButtons::Ok);
        // Tested because OnSettings toggles; without the test, settings already open would be
        // closed and the path field hidden.
        if (!settings_shown_)
            OnSettings();
        database_path_->setFocus();
        return false;
    case RelativePathResult::NotRelative:
    case RelativePathResult::Resolved:
        break;
    }
    bool folder_valid = false;
    // "\" is no separator here; a path holding one names no folder we mean.
    if (!current_->data_directory.contains(QLatin1Char('\\'))) {
        // The question belongs to this dialog, asked through its prompter.
        PrompterFolderQuestions questions(*services_.prompter, this);
        // Folder questions go to this dialog's prompter for the length of this scope. The
        // questions object is declared first, so it is destroyed last and outlives the
        // redirection.
        const ScopedFolderPrompter asking(questions);
        folder_valid = VerifyDirectory(current_->data_directory.toStdString(), true);
    }
    if (!folder_valid) {
        Refuse(database_path_, QStringLiteral("Invalid Database Path"),
               QStringLiteral("Please enter a valid database path"), true);
        return false;
    }
    const auto no_host = [](const QString& host) {
        return host.isEmpty() || host == QLatin1String("0.0.0.0") || !IsAcceptableHostName(host);
    };
    if (current_->use_internet_host && no_host(current_->internet_server_host)) {
        Refuse(internet_host_, QStringLiteral("Invalid Internet Server Host"),
               QStringLiteral("Please enter a valid internet server host"), true);
        return false;
    }
    if (!current_->use_internet_host && no_host(current_->intranet_server_host)) {
        Refuse(intranet_host_, QStringLiteral("Invalid Intranet Server Host"),
               QStringLiteral("Please enter a valid intranet server host"), true);
        return false;
    }
    // What the transport takes as a number must be one it can use: no text
    // cast to 0, no port cut to 16 bits, no keep-alive that ends every
    // connection at once.
    if (!ParsePort(current_->server_port)) {
        Refuse(server_port_, QStringLiteral("Invalid Server Port"),
               QStringLiteral("Please enter a valid server port"), true);
        return false;
    }
    if (!ParseKeepAliveSeconds(current_->keep_alive_timeout)) {
        Refuse(keep_alive_, QStringLiteral("Invalid Keep Alive Timeout"),
               QStringLiteral("Please enter a valid keep alive timeout"), true);
        return false;
    }
    // Proxy entries matter once a proxy type is chosen, so leftover text in disabled fields does
    // not block the dialog. The proxy user name and password are not checked.
    if (current_->proxy_type != kProxyNone &&
        (current_->proxy_server_host.isEmpty() || !IsAcceptableHostName(current_->proxy_server_host))) {
        Refuse(proxy_host_, QStringLiteral("Invalid Proxy Server Host"),
               QStringLiteral("Please enter a valid proxy server host"), true);
        return false;
    }
    if (current_->proxy_type != kProxyNone && !ParsePort(current_->proxy_server_port)) {
        Refuse(proxy_port_, QStringLiteral("Invalid Proxy Server Port"),
               QStringLiteral("Please enter a valid proxy server port"), true);
        return false;
    }
    // Comes last because it may ask questions, and these are pointless while another entry can
    // still be refused.
    return CheckDatabaseLocation();
}

bool CConnectDlg::CheckDatabaseLocation()
{
    const QString& folder = current_->data_directory;
    // Both tests are made before any question, so the warning is shown once even if the folder
    // fails both.
    const bool secure = services_.is_secure_location(folder);
    const bool wipeable = services_.can_secure_delete(folder);
    if (secure && wipeable)
        return true;
    ShowDatabasePathWarning(folder, this);
    bool accepted = true;
    if (!secure)
        accepted = AskYesNo(*services_.prompter, this,
                            QStringLiteral("The database is located on a shared drive or a network drive.\n"
                                           "Are you sure you want to use this unsafe database path?"));
    // Asked after a Yes to the first question or when that was not needed: a folder that fails
    // both tests takes two Yes answers, and a No to the first skips the second.
    if (accepted && !wipeable)
        accepted = AskYesNo(
            *services_.prompter, this,
            QStringLiteral(
                "The database is located in a NTFS compressed directory and your Windows account has\n"
                "limited privileges. This means that you will not be able to securely "
                "delete files.\nAre you sure you want to use this unsafe database path?"));
    if (!accepted) {
        if (!settings_shown_)
            OnSettings();
        database_path_->setFocus();
    }
    return accepted;
}

void CConnectDlg::SaveCurrentProfileToRegistry()
{
    const QString name = profile_box_->currentText();
    // Checked before the first write, so an unknown proxy type cannot leave a half-saved profile
    // behind.
    if (current_->proxy_type != kProxyNone && current_->proxy_type != kProxySocks4 &&
        current_->proxy_type != kProxyHttp)
        VC_FATAL("CConnectDlg::SaveCurrentProfileToRegistry");
    WriteProfileValues(name, *current_);
    // Recorded for whoever uses the structure after the dialog; the static functions below find
    // the keychain entry by such a profile name.
    current_->profile_name = name;
    // Without a keychain the proxy password is not kept: it is typed each time.
    if (!protection_available_)
        return;
    const QString key = SecretKey(name, kProxyPasswordValue);
    // An emptied field must also remove the older entry, or the next LoadProfiles would bring the
    // former password back.
    if (current_->proxy_password.IsEmpty()) {
        services_.secrets->Remove(key);
    } else if (!services_.secrets->Store(key, current_->proxy_password)) {
        LogMessage("CConnectDlg::SaveCurrentProfileToRegistry: the keychain did not keep the proxy password");
        // After a failed store an older password may still be there; it no longer matches what was
        // entered, so it is removed.
        services_.secrets->Remove(key);
    }
}

void CConnectDlg::OnOK()
{
    // On a refusal the base class is not called and the dialog stays open with the field at fault
    // in focus. Saving comes before closing.
    if (!ValidateCurrentProfile())
        return;
    SaveCurrentProfileToRegistry();
    Dialog::OnOK();
}

void CConnectDlg::DoRememberPassword(SecretStore& secrets, const QString& profile_name, bool remember,
                                     const ObfuscatedString& passphrase, const COfficeOptions* policy)
{
    // Remembering needs a pass phrase and the office's options; forgetting works without either,
    // so a null policy is allowed when remember is false.
    if (remember && (passphrase.IsEmpty() || policy == nullptr))
        VC_FATAL("CConnectDlg::DoRememberPassword");
    if (profile_name.isEmpty()) {
        LogMessage("CConnectDlg::DoRememberPassword: the session has no profile name; nothing remembered");
        return;
    }
    const QString& name = profile_name;
    // Without a keychain nothing can be kept, so the profile is marked as not remembering,
    // whatever was asked for.
    if (!secrets.IsAvailable()) {
        WriteRememberPasswordEnabled(name, false);
        return;
    }
    const QString key = SecretKey(name, kRememberPasswordValue);
    // The office's option outranks the user's wish: with remember true and AllowRememberPassword
    // false, the entry is removed and the option is written as false below.
    if (remember && policy->AllowRememberPassword) {
        if (!secrets.Store(key, passphrase)) {
            LogMessage("CConnectDlg::DoRememberPassword: the keychain did not keep the pass phrase");
            // A failed store may leave an earlier pass phrase under the key; removing it keeps an
            // outdated one from being filled in next time.
            secrets.Remove(key);
        }
    } else {
        secrets.Remove(key);
    }
    // Without options there is no new setting to write, and the stored one stays as it is.
    if (policy != nullptr)
        WriteRememberPasswordEnabled(name, policy->AllowRememberPassword);
}

void CConnectDlg::ReplaceRememberedPassword(SecretStore& secrets, const QString& profile_name,
                                            const ObfuscatedString& passphrase)
{
    if (passphrase.IsEmpty())
        VC_FATAL("CConnectDlg::ReplaceRememberedPassword");
    if (!secrets.IsAvailable())
        return;
    if (profile_name.isEmpty()) {
        LogMessage(
            "CConnectDlg::ReplaceRememberedPassword: the session has no profile name; nothing replaced");
        return;
    }
    const QString key = SecretKey(profile_name, kRememberPasswordValue);
    ObfuscatedString remembered;
    // An entry must already exist for anything to be stored: a user who did not choose to remember
    // the password does not get it remembered by changing it.
    const bool held = secrets.Load(key, remembered);
    const bool current = held && remembered.Compare(passphrase) == 0;
    // The loaded copy is needed for the comparison alone and is emptied before either way out of
    // the function.
    remembered.Empty();
    // Nothing held or the same pass phrase held means no write to the keychain.
    if (!held || current)
        return;
    if (!secrets.Store(key, passphrase)) {
        LogMessage(
            "CConnectDlg::ReplaceRememberedPassword: the keychain did not keep the new pass phrase; the "
            "old one is forgotten");
        // The old pass phrase is no longer the right one, so keeping no entry is better than
        // filling in one that fails.
        secrets.Remove(key);
    }
}

} // namespace vc::shell

/*
 * Maps connection profiles to and from the program's persistent settings, with one nested section
 * per profile and all values stored as text. A profile name is first turned into a group name that
 * cannot be taken for a nested path, and that section is then used for both reading and writing.
 * Reading fills in defaults and checks the result, while writing stores the values as given and
 * also records the profile as the last one used. The remaining functions find the last profile,
 * build secret store keys and settle the data folder.
 */
#include "ui/shell/connect/connect_settings.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_utilities_folders.h"
#include "ui/components/profile/profile.h"
#include "ui/shell/connect/connect_validation.h"

#include <QSettings>
#include <QStandardPaths>

#include <optional>
#include <utility>

namespace vc::shell {

namespace {

constexpr const char* kLastProfile = "Last Profile";

QString Flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A missing entry counts as true, matching the defaults in connection_parameters. The comparison
// is exact, so "True" or "1" in a hand-edited file reads as false.
bool ReadFlag(const Profile& store, const QString& section, const char* entry)
{
    return store.GetProfileString(section, entry, QStringLiteral("true")) == QLatin1String("true");
}

// The character a group name's code at position stands for ("%25", "%2F",
// "%5C" in either case), or none.
std::optional<QChar> EscapedCharacterAt(const QString& text, qsizetype position)
{
    // All three characters of a code must fit: in "50%" the "%" has nothing after it and is plain
    // text.
    if (position + 2 >= text.size() || text[position] != QLatin1Char('%'))
        return std::nullopt;
    const QString code = text.mid(position + 1, 2).toUpper();
    if (code == QLatin1String("25"))
        return QLatin1Char('%');
    if (code == QLatin1String("2F"))
        return QLatin1Char('/');
    if (code == QLatin1String("5C"))
        return QLatin1Char('\\');
    return std::nullopt;
}

// Settings may be edited by hand. A keep-alive the transport cannot use falls
// back to the default; the other values are shown as they are and the
// dialog's OK refuses them. Either way the log says which value (never the
// value itself, which may hold control characters).
void CheckReadValues(connection_parameters& profile)
{
    const auto log_unusable = [](const char* value) {
        LogMessageFormat("ReadProfileValues: the stored \"%s\" cannot be used", value);
    };
    // With limits of 5 to 3600, a stored "4" or "30s" is logged and replaced by "30" in the
    // profile being filled; the settings themselves stay unchanged.
    if (!ParseKeepAliveSeconds(profile.keep_alive_timeout)) {
        log_unusable("Connect Keep Alive Timeout");
        profile.keep_alive_timeout = QString::fromLatin1(kDefaultKeepAliveText);
    }
    if (!ParsePort(profile.server_port))
        log_unusable("Server Port");
    // An empty proxy port is accepted, unlike an empty server port, because a profile may have no
    // proxy.
    if (!profile.proxy_server_port.isEmpty() && !ParsePort(profile.proxy_server_port))
        log_unusable("Proxy Server Port");
    // Pairs each entry name with its field so that the log can name the host without showing it.
    // An empty host passes, as the check looks at characters only.
    const std::pair<const char*, const QString*> hosts[] = {
        {"Internet Server Host", &profile.internet_server_host},
        {"Intranet Server Host", &profile.intranet_server_host},
        {"Proxy Server Host", &profile.proxy_server_host},
    };
    for (const auto& [value, host] : hosts)
        if (!IsAcceptableHostName(*host))
            log_unusable(value);
}

} // namespace

QString GetConnectSettingsKeyPath()
{
    return QStringLiteral("Software/%1/%2/%3")
        .arg(Profile::kOrganisation, Profile::kApplication, kConnectSettingsSection);
}

QString GetLastProfileName()
{
    return Profile().GetProfileString(kConnectSettingsSection, kLastProfile);
}

bool GetLastProfileDataDirectory(QString& path)
{
    const QString name = GetLastProfileName();
    // Without a name the section would be "Connect Settings/", which belongs to no profile.
    if (name.isEmpty())
        return false;
    const QString folder = Profile().GetProfileString(ProfileSection(name), "Data Directory");
    if (folder.isEmpty())
        return false;
    path = folder;
    return true;
}

// A "%" is escaped only where it would decode as a code, which keeps older plain names such as
// "50% off" unchanged. "a/b" becomes "a%2Fb", while a name that is literally "a%2Fb" becomes
// "a%252Fb", so the two never share a group. Any code added to EscapedCharacterAt changes which
// names are escaped, and with that where existing profiles are found.
QString ProfileGroupName(const QString& profile_name)
{
    QString group;
    group.reserve(profile_name.size());
    for (qsizetype position = 0; position < profile_name.size(); ++position) {
        const QChar character = profile_name[position];
        if (character == QLatin1Char('/'))
            group += QLatin1String("%2F");
        else if (character == QLatin1Char('\\'))
            group += QLatin1String("%5C");
        else if (EscapedCharacterAt(profile_name, position))
            group += QLatin1String("%25");
        else
            group += character;
    }
    return group;
}

// Decodes in a single pass and never looks again at what it produced: "a%252Fb" gives "%" for
// "%25", then copies "2Fb", ending as "a%2Fb" and not "a/b".
QString ProfileNameOfGroup(const QString& group)
{
    QString name;
    name.reserve(group.size());
    for (qsizetype position = 0; position < group.size(); ++position) {
        if (const std::optional<QChar> escaped = EscapedCharacterAt(group, position)) {
            name += *escaped;
            // Skips the two hex digits; the loop's own increment passes the "%".
            position += 2;
        } else {
            name += group[position];
        }
    }
    return name;
}

QString ProfileSection(const QString& profile_name)
{
    return QString::fromLatin1(kConnectSettingsSection) + QLatin1Char('/') + ProfileGroupName(profile_name);
}

// The name goes in as it is, not escaped as in ProfileSection, so the group encoding has no
// influence on where secrets are found.
QString SecretKey(const QString& profile_name, const char* value)
{
    return profile_name + QLatin1Char('/') + QLatin1String(value);
}

// "Last Profile" is a value and not a group, so it does not show up in this list. childGroups
// returns direct children only, which is why a raw "/" in a name would have cut it short here.
QStringList ReadProfileNames()
{
    QSettings settings(Profile::kOrganisation, Profile::kApplication);
    settings.beginGroup(kConnectSettingsSection);
    QStringList names;
    for (const QString& group : settings.childGroups())
        names.push_back(ProfileNameOfGroup(group));
    return names;
}

// Fields with no stored entry, such as profile_name, work_offline, use_internet_host and both
// passwords, keep whatever the caller had in them. The data directory is returned as stored,
// without the trailing "/" that CompleteDataDirectory adds.
void ReadProfileValues(const QString& profile_name, connection_parameters& profile)
{
    const Profile store;
    const QString section = ProfileSection(profile_name);
    profile.user_name = store.GetProfileString(section, "User Name");
    profile.office_name = store.GetProfileString(section, "Office Name");
    profile.remember_password_enabled = ReadFlag(store, section, "Remember Password Enabled");
    profile.data_directory = store.GetProfileString(section, "Data Directory");
    profile.internet_server_host = store.GetProfileString(section, "Internet Server Host");
    // These entry names are storage keys and must stay spelled exactly as in WriteProfileValues;
    // changing one would make existing profiles fall back to true.
    profile.use_intranet_10 = ReadFlag(store, section, "Use Intranet 10.x.x.x");
    profile.use_intranet_172_16 = ReadFlag(store, section, "Use Intranet 172.16.31.x");
    profile.use_intranet_192_168 = ReadFlag(store, section, "Use Intranet 192.168.x.x");
    profile.use_intranet_169_254 = ReadFlag(store, section, "Use Intranet 169.254.x.x");
    profile.intranet_server_host = store.GetProfileString(section, "Intranet Server Host");
    profile.server_port = store.GetProfileString(section, "Server Port", QStringLiteral("2222"));
    profile.keep_alive_timeout = store.GetProfileString(section, "Connect Keep Alive Timeout",
                                                        QString::fromLatin1(kDefaultKeepAliveText));
    profile.proxy_type = ProxyTypeFromText(store.GetProfileString(section, "Proxy Type"));
    profile.proxy_server_host = store.GetProfileString(section, "Proxy Server Host");
    profile.proxy_server_port = store.GetProfileString(section, "Proxy Server Port");
    profile.proxy_user_name = store.GetProfileString(section, "Proxy User Name");
    // Runs last because it looks at the filled fields and may replace the keep-alive text.
    CheckReadValues(profile);
}

// Nothing is validated at this point, so the caller must have checked the values. "Remember
// Password Enabled" is left out and goes through WriteRememberPasswordEnabled, so saving a profile
// does not disturb that setting.
void WriteProfileValues(const QString& profile_name, const connection_parameters& profile)
{
    Profile store;
    // Stores the plain name, not the group name; GetLastProfileDataDirectory passes it through
    // ProfileSection, which does the escaping.
    store.WriteProfileString(kConnectSettingsSection, kLastProfile, profile_name);
    const QString section = ProfileSection(profile_name);
    store.WriteProfileString(section, "User Name", profile.user_name);
    store.WriteProfileString(section, "Office Name", profile.office_name);
    store.WriteProfileString(section, "Data Directory", profile.data_directory);
    store.WriteProfileString(section, "Internet Server Host", profile.internet_server_host);
    store.WriteProfileString(section, "Use Intranet 10.x.x.x", Flag(profile.use_intranet_10));
    store.WriteProfileString(section, "Use Intranet 172.16.31.x", Flag(profile.use_intranet_172_16));
    store.WriteProfileString(section, "Use Intranet 192.168.x.x", Flag(profile.use_intranet_192_168));
    store.WriteProfileString(section, "Use Intranet 169.254.x.x", Flag(profile.use_intranet_169_254));
    store.WriteProfileString(section, "Intranet Server Host", profile.intranet_server_host);
    store.WriteProfileString(section, "Server Port", profile.server_port);
    store.WriteProfileString(section, "Connect Keep Alive Timeout", profile.keep_alive_timeout);
    store.WriteProfileString(section, "Proxy Type", ProxyTypeText(profile.proxy_type));
    store.WriteProfileString(section, "Proxy Server Host", profile.proxy_server_host);
    store.WriteProfileString(section, "Proxy Server Port", profile.proxy_server_port);
    store.WriteProfileString(section, "Proxy User Name", profile.proxy_user_name);
}

void WriteRememberPasswordEnabled(const QString& profile_name, bool enabled)
{
    Profile().WriteProfileString(ProfileSection(profile_name), "Remember Password Enabled", Flag(enabled));
}

// kProxyNone and any unknown number become empty text, which ProxyTypeFromText reads back as
// kProxyNone. A new proxy type needs a case in both functions or it is lost on the next load.
QString ProxyTypeText(std::int32_t type)
{
    switch (type) {
    case kProxySocks4:
        return QStringLiteral("SOCKS4");
    case kProxyHttp:
        return QStringLiteral("HTTP");
    default:
        return {};
    }
}

std::int32_t ProxyTypeFromText(const QString& text)
{
    const QString upper = text.toUpper();
    if (upper == QLatin1String("SOCKS4"))
        return kProxySocks4;
    if (upper == QLatin1String("HTTP"))
        return kProxyHttp;
    return kProxyNone;
}

// Has a side effect: the folder is created if need be. With a data location of "/data" the result
// is "/data/Vellumcrest Data/", already ending in the "/" that callers expect.
QString DefaultDataDirectory()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return {};
    const QString folder = data + QStringLiteral("/Vellumcrest Data/");
    if (!EnsureDirectory(folder.toStdString()))
        return {};
    return folder;
}

// "/data/work" becomes "/data/work/" and a path that already ends in "/" is returned unchanged. A
// folder that was given is not created or checked here; only the default one is. The result can
// still be empty when the default folder cannot be made.
QString CompleteDataDirectory(const QString& folder)
{
    if (folder.isEmpty())
        return DefaultDataDirectory();
    if (folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

} // namespace vc::shell

#pragma once
// Where connection profiles live in the program's settings: section
// "Connect Settings" with "Last Profile" and one group per profile. The two
// secrets of a profile are never written here; they go to the SecretStore
// under "<profile>/Remember Password" and "<profile>/Proxy Password".
#include "ui/shell/connect/connection_parameters.h"

#include <QString>
#include <QStringList>

namespace vc::shell {

class SecretStore;

inline constexpr const char* kConnectSettingsSection = "Connect Settings";
inline constexpr const char* kRememberPasswordValue = "Remember Password";
inline constexpr const char* kProxyPasswordValue = "Proxy Password";

// "Software/Orrinford/Vellumcrest/Connect Settings": the profiles' path for
// messages and the trace log.
QString GetConnectSettingsKeyPath();
// "Last Profile", or empty.
QString GetLastProfileName();
// Stores the last profile's non-empty "Data Directory" into path; false (path
// untouched) otherwise.
bool GetLastProfileDataDirectory(QString& path);

// The section of one profile: "Connect Settings/<name>".
QString ProfileSection(const QString& profile_name);
// The secret store's key of a profile's secret ("<profile>/<value>").
QString SecretKey(const QString& profile_name, const char* value);

// The stored profile names in the order the settings list them.
QStringList ReadProfileNames();
// Every stored value of the profile, defaults for the missing ones. Secrets
// are not read here.
void ReadProfileValues(const QString& profile_name, connection_parameters& profile);
// Writes "Last Profile" and the profile's values (never a secret, never
// "Remember Password Enabled").
void WriteProfileValues(const QString& profile_name, const connection_parameters& profile);
void WriteRememberPasswordEnabled(const QString& profile_name, bool enabled);

// "" / "SOCKS4" / "HTTP"; anything else read (without case) means none.
QString ProxyTypeText(std::int32_t type);
std::int32_t ProxyTypeFromText(const QString& text);

// The XDG data folder and "/Vellumcrest Data/" when it exists or could be
// made; empty otherwise.
QString DefaultDataDirectory();
// A non-empty folder gets its trailing "/"; an empty one the default.
QString CompleteDataDirectory(const QString& folder);

} // namespace vc::shell

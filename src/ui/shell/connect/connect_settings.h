#pragma once
// Where connection profiles live in the program's settings: section
// "Connect Settings" with "Last Profile" and one group per profile. The two
// secrets of a profile are never written here; they go to the SecretStore
// under "<profile>/Remember Password" and "<profile>/Proxy Password".
//
// A profile's group is its name with "/" and "\" written as "%2F" and "%5C"
// (the settings would read either as a nested group), and a "%" that would
// read as one of those codes, or as "%25", written as "%25". Every name
// round-trips; a name without those characters is its own group, as
// profiles have always been stored.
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

// The settings group of a profile's name, and the name of a group.
QString ProfileGroupName(const QString& profile_name);
QString ProfileNameOfGroup(const QString& group);
// The section of one profile: "Connect Settings/<group of the name>".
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

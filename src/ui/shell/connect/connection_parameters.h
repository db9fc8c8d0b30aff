#pragma once
// One connection profile: who logs in, where the local database lives, which
// server (inside or outside the intranet) and which proxy. The main window
// keeps one for its life; the connect dialog holds one per stored profile.
// Both secrets stay masked; nothing here is ever written in clear.
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"

#include <QString>

#include <cstdint>

namespace vc::shell {

enum ProxyType : std::int32_t {
    kProxyNone = 0,
    kProxySocks4 = 1,
    kProxyHttp = 2,
};

struct connection_parameters
{
    // The name the connect dialog saved the profile under on OK. A session
    // remembers its pass phrase under this name, never under whichever
    // profile another window of the program saved last. Not stored itself.
    QString profile_name;
    QString user_name;
    ObfuscatedString password;
    QString office_name;
    bool work_offline = false;
    bool remember_password_enabled = true;
    bool remember_password = false;
    // Ends with "/" once loaded.
    QString data_directory;
    bool reset_local_database = false;
    bool use_internet_host = false;
    QString internet_server_host;
    bool use_intranet_10 = true;
    bool use_intranet_172_16 = true;
    bool use_intranet_192_168 = true;
    bool use_intranet_169_254 = true;
    QString intranet_server_host;
    QString server_port;
    QString keep_alive_timeout;
    std::int32_t proxy_type = kProxyNone;
    QString proxy_server_host;
    QString proxy_server_port;
    QString proxy_user_name;
    ObfuscatedString proxy_password;
};

} // namespace vc::shell

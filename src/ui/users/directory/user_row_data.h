#pragma once
// One user's row of the user list, as the users controller hands it over:
// the user's names, presence, trust and contact data. Times are seconds
// since 1970, 0 for none.
#include <QString>
#include <QStringList>

#include <cstdint>

namespace vc::users {

struct UserRowData
{
    QString user_name;
    QString full_name;
    // The activity status text; shown only while logged in.
    QString status;
    bool logged_in = false;
    std::int64_t last_activity = 0;
    std::int64_t last_login = 0;
    std::int64_t last_logout = 0;
    bool valid_key = false;
    // 0 Unknown, 1 Untrusted, 2 Indirectly trusted, 3 Fully trusted.
    std::int32_t trust_level = 0;
    QString description;
    QString email;
    QString phone;
    bool security_officer = false;
    // Section first; empty outside any section.
    QStringList section_path;
};

} // namespace vc::users

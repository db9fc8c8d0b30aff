#pragma once
// The document search criteria as the search form builds them and the search
// worker reads them. A new record has every flag off, both sizes and both
// dates 0 and every text empty.
#include <QString>

#include <cstdint>

namespace vc::documents {

struct DocSearchCriteria
{
    bool date_filter = false;
    // False: the creation date.
    bool date_is_last_modified = false;
    bool from_date_given = false;
    // Seconds since 1970 (UTC) of local midnight at the start of the day.
    std::int64_t from_date = 0;
    bool to_date_given = false;
    std::int64_t to_date = 0;

    bool status_filter = false;
    QString status;

    bool user_filter = false;
    // The role of the user; exactly one is set when the user filter is on.
    bool role_shared_with = false;
    bool role_reader = false;
    bool role_author = false;
    bool role_manager = false;
    bool role_creator = false;
    bool role_last_modifier = false;
    bool role_locked_by = false;
    // "*" any user, "?" any other user, "/" only me, "|" no user, else a name.
    QString user;

    bool size_filter = false;
    bool at_least_given = false;
    std::int64_t at_least_kb = 0;
    bool at_most_given = false;
    std::int64_t at_most_kb = 0;

    bool text_filter = false;
    bool in_name = false;
    bool in_folder = false;
    bool in_description = false;
    bool in_flags = false;
    bool in_notes = false;
    bool in_tasks = false;
    bool in_version_descriptions = false;
    bool in_content = false;
    QString text;

    bool include_marked_for_delete = false;
    bool case_sensitive = false;
};

} // namespace vc::documents

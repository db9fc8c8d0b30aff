#pragma once
// The message search criteria as the search form builds them and the search
// worker reads them. Texts are UTF-8 copies, so the worker thread shares
// nothing with the form. A new record has every flag off, both dates 0 and
// every text empty.
#include <cstdint>
#include <string>

namespace vc::messages {

struct MessageSearchCriteria
{
    bool sender_filter = false;
    std::string sender;
    bool recipient_filter = false;
    std::string recipient;
    // Either date given.
    bool date_filter = false;
    bool from_date_given = false;
    // Seconds since 1970 (UTC) of local midnight at the start of the day.
    std::int64_t from_date = 0;
    bool to_date_given = false;
    std::int64_t to_date = 0;
    bool text_filter = false;
    bool in_subject = false;
    bool in_body = false;
    std::string text;
    // The signed-in user: whose messages count as sent.
    std::string current_user;
    bool include_sent = false;
    bool include_received = false;
    bool include_marked_for_delete = false;
    bool case_sensitive = false;
};

} // namespace vc::messages

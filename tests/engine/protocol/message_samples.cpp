/*
 * Calls each group's sample factory, login group first, and joins the returned lists into one by
 * moving the samples instead of copying them.
 */
#include "message_samples.h"

namespace vc::test {

std::vector<MessageSample> all_message_samples()
{
    std::vector<MessageSample> all;
    for (auto group : {&login_users_office_samples, &objects_versions_chat_samples}) {
        std::vector<MessageSample> samples = group();
        all.insert(all.end(), std::make_move_iterator(samples.begin()),
                   std::make_move_iterator(samples.end()));
    }
    return all;
}

} // namespace vc::test

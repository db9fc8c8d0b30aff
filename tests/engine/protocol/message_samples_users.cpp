// Samples of the login, users, office data and share-group messages.
#include "message_samples.h"

namespace vc::test {

std::vector<MessageSample> login_users_office_samples()
{
    return {};
}

} // namespace vc::test

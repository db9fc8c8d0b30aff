// Samples of the object, version and chat messages.
#include "message_samples.h"

namespace vc::test {

std::vector<MessageSample> objects_versions_chat_samples()
{
    return {};
}

} // namespace vc::test

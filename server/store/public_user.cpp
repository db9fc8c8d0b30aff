#include "server/store/public_user.h"

#include "engine/objects/users/vellumcrest_user.h"

namespace vc::office {

std::unique_ptr<vellumcrest_user> public_user(const vellumcrest_user& user)
{
    return user.clone_public();
}

} // namespace vc::office

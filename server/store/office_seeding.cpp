#include "server/store/office_seeding.h"

namespace vc::office {

vc::Status seed_users(office_store&, const vellumcrest_user&, const std::string&, std::size_t)
{
    return vc::refuse("seed_users", "not built yet");
}

vc::Status seed_objects(office_store&, const vellumcrest_object&, std::size_t)
{
    return vc::refuse("seed_objects", "not built yet");
}

} // namespace vc::office

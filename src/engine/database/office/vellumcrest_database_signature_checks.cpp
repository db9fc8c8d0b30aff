// Fresh checks of the stored office data's and share groups' signatures for
// the windows that show a signature and say whether it verifies. They work on
// copies: a check never changes what is stored.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"

vc::Status vellumcrest_database::verify_local_office_data_signature(vellumcrest_crypto_manager& crypto)
{
    constexpr const char* kFunction = "vellumcrest_database::verify_local_office_data_signature";
    CriticalSectionLock held(&critical_section_);
    require_open(kFunction);
    const std::unique_ptr<vellumcrest_office_data> stored = fetch_office_data();
    if (!stored || !stored->is_present())
        return vc::refuse(kFunction, "no office data");
    if (vc::Status status = stored->verify_signature(crypto, users()); !status)
        return vc::refuse(kFunction, status.reason());
    return vc::Status::ok();
}

vc::Status vellumcrest_database::verify_local_share_group_signature(vellumcrest_crypto_manager& crypto,
                                                                    const std::string& group_name)
{
    constexpr const char* kFunction = "vellumcrest_database::verify_local_share_group_signature";
    CriticalSectionLock held(&critical_section_);
    require_open(kFunction);
    const std::unique_ptr<vellumcrest_share_groups> stored = fetch_share_groups();
    if (!stored || !stored->is_valid())
        return vc::refuse(kFunction, "no share groups");
    for (const auto& group : stored->get_share_groups()) {
        if (group->get_name() != group_name)
            continue;
        const vc::Status status = group->is_covered() ? stored->verify_signature(crypto, users())
                                                      : group->verify_signature(crypto, users());
        if (!status)
            return vc::refuse(kFunction, status.reason());
        return vc::Status::ok();
    }
    return vc::refuse(kFunction, "no share group named " + group_name);
}

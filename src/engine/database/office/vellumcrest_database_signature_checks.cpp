// Fresh checks of the stored office data's and share groups' signatures for
// the windows that show a signature and say whether it verifies. They work on
// copies: a check never changes what is stored.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"

#include <cstddef>
#include <string>

namespace {

// The signature covering the group at index: the set signature for a
// covered group, the group's own otherwise. The set's covered groups lose
// their own signatures on the way, so it must be a copy.
vc::Status verify_covering_signature(vellumcrest_crypto_manager& crypto, const vellumcrest_user_source& users,
                                     vellumcrest_share_groups& set, std::int32_t index)
{
    vellumcrest_share_group& group = *set.get_share_groups()[static_cast<std::size_t>(index)];
    return group.is_covered() ? set.verify_signature(crypto, users) : group.verify_signature(crypto, users);
}

} // namespace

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
    for (std::int32_t index = 0; index < stored->get_share_group_count(); ++index) {
        if (stored->get_share_groups()[static_cast<std::size_t>(index)]->get_name() != group_name)
            continue;
        if (vc::Status status = verify_covering_signature(crypto, users(), *stored, index); !status)
            return vc::refuse(kFunction, status.reason());
        return vc::Status::ok();
    }
    return vc::refuse(kFunction, "no share group named " + group_name);
}

vc::Status vellumcrest_database::verify_share_group_record_signature(vellumcrest_crypto_manager& crypto,
                                                                     const vellumcrest_share_groups& groups,
                                                                     std::int32_t index)
{
    constexpr const char* kFunction = "vellumcrest_database::verify_share_group_record_signature";
    CriticalSectionLock held(&critical_section_);
    require_open(kFunction);
    if (!groups.is_valid())
        return vc::refuse(kFunction, "no share groups");
    if (index < 0 || index >= groups.get_share_group_count())
        return vc::refuse(kFunction, "no share group at index " + std::to_string(index));
    vellumcrest_share_groups shown;
    groups.copy(shown);
    if (vc::Status status = verify_covering_signature(crypto, users(), shown, index); !status)
        return vc::refuse(kFunction, status.reason());
    return vc::Status::ok();
}

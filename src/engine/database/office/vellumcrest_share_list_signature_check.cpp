#include "engine/database/office/vellumcrest_share_list_signature_check.h"

#include "engine/objects/stored/vellumcrest_object.h"

namespace vc::database {

vc::Status check_share_list_signature(vellumcrest_crypto_manager&, const vellumcrest_user_source&,
                                      vellumcrest_user*, vellumcrest_object& object, bool& newly_cached)
{
    newly_cached = false;
    (void)object;
    return vc::refuse("vellumcrest_object::check_share_list_signature",
                      "share-list signature checks missing");
}

} // namespace vc::database

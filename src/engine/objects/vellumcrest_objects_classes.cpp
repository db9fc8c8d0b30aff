/*
 * Makes the classes of the object model known to the engine serializer by registering each of them
 * under the objects layer. The work is a single run of static calls that differ only in the class
 * given as template argument. Nothing is returned and no state is kept here; the result lives with
 * the serializer.
 */
#include "engine/objects/vellumcrest_objects_classes.h"

#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/objects/audits/vellumcrest_object_audit.h"
#include "engine/objects/audits/vellumcrest_object_unique_id.h"
#include "engine/objects/chat/vellumcrest_chat_session.h"
#include "engine/objects/keys/vellumcrest_object_key.h"
#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/objects/keys/vellumcrest_share_group.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/records/vellumcrest_global_values.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/sharing/vellumcrest_object_share_list_change.h"
#include "engine/objects/sharing/vellumcrest_object_share_list_entry.h"
#include "engine/objects/stored/vellumcrest_deleted_object.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/stored/vellumcrest_object_private_data.h"
#include "engine/objects/stored/vellumcrest_persistent_state.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "engine/objects/versions/vellumcrest_cached_reconstructed_version.h"
#include "engine/objects/versions/vellumcrest_object_version.h"

// Each call names its class as a type, so a class added to the object model needs both its header
// among the includes above and a line of its own here.
void register_objects_classes()
{
    // One line per class of the object model, in tag order.
    using builder = vellumcrest_engine_serializer;
    // One constant is passed to each call, which keeps the whole list in the same layer.
    constexpr engine_layer kLayer = engine_layer::objects;
    builder::register_class<vellumcrest_global_values>(kLayer);
    builder::register_class<vellumcrest_user>(kLayer);
    builder::register_class<vellumcrest_user_key_signature>(kLayer);
    builder::register_class<vellumcrest_user_activity>(kLayer);
    builder::register_class<vellumcrest_object_share_list_entry>(kLayer);
    builder::register_class<vellumcrest_object_share_list>(kLayer);
    builder::register_class<vellumcrest_object_share_list_change>(kLayer);
    builder::register_class<vellumcrest_share_group>(kLayer);
    builder::register_class<vellumcrest_share_groups>(kLayer);
    builder::register_class<vellumcrest_object_audit>(kLayer);
    builder::register_class<vellumcrest_object_key>(kLayer);
    builder::register_class<vellumcrest_object_unique_id>(kLayer);
    // This class is embedded in an object's version list and is not a record, yet it is registered
    // in the same way as the records. Its kClassTag is 13 and that of
    // vellumcrest_cached_reconstructed_version on the next line is 14, which shows the tag order
    // the list follows.
    builder::register_class<vellumcrest_object_version>(kLayer);
    builder::register_class<vellumcrest_cached_reconstructed_version>(kLayer);
    builder::register_class<vellumcrest_object>(kLayer);
    builder::register_class<vellumcrest_deleted_object>(kLayer);
    builder::register_class<vellumcrest_object_private_data>(kLayer);
    builder::register_class<vellumcrest_persistent_state>(kLayer);
    builder::register_class<vellumcrest_chat_session>(kLayer);
    builder::register_class<vellumcrest_office_data>(kLayer);
}

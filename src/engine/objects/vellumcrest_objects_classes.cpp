#include "engine/objects/vellumcrest_objects_classes.h"

#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/sharing/vellumcrest_object_share_list_change.h"
#include "engine/objects/sharing/vellumcrest_object_share_list_entry.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"

void register_objects_classes()
{
    // One register_class line per record class of the object model, in tag
    // order: vellumcrest_engine_serializer::register_class<T>(engine_layer::objects).
    vellumcrest_engine_serializer::register_class<vellumcrest_user>(engine_layer::objects);
    vellumcrest_engine_serializer::register_class<vellumcrest_user_key_signature>(engine_layer::objects);
    vellumcrest_engine_serializer::register_class<vellumcrest_user_activity>(engine_layer::objects);
    vellumcrest_engine_serializer::register_class<vellumcrest_object_share_list_entry>(engine_layer::objects);
    vellumcrest_engine_serializer::register_class<vellumcrest_object_share_list>(engine_layer::objects);
    vellumcrest_engine_serializer::register_class<vellumcrest_object_share_list_change>(
        engine_layer::objects);
}

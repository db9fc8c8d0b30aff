#include "engine/objects/vellumcrest_objects_classes.h"

#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/objects/audits/vellumcrest_object_audit.h"
#include "engine/objects/audits/vellumcrest_object_unique_id.h"
#include "engine/objects/records/vellumcrest_global_values.h"

void register_objects_classes()
{
    // One register_class line per record class of the object model, in tag
    // order: vellumcrest_engine_serializer::register_class<T>(engine_layer::objects).
    vellumcrest_engine_serializer::register_class<vellumcrest_global_values>(engine_layer::objects);
    vellumcrest_engine_serializer::register_class<vellumcrest_object_audit>(engine_layer::objects);
    vellumcrest_engine_serializer::register_class<vellumcrest_object_unique_id>(engine_layer::objects);
}

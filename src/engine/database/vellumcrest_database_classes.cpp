/*
 * Adds the database index class to the serializer's registry under the database layer, in one
 * call.
 */
#include "engine/database/vellumcrest_database_classes.h"

#include "engine/database/index/vellumcrest_database_index.h"
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"

void register_database_classes()
{
    vellumcrest_engine_serializer::register_class<vellumcrest_database_index>(engine_layer::database);
}

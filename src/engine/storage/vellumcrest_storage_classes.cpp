/*
 * Registers the datastore index under the storage layer; vellumcrest_engine_init calls this after
 * the crypto classes.
 */
#include "engine/storage/vellumcrest_storage_classes.h"

#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/storage/datastore/vellumcrest_datastore.h"

void register_storage_classes()
{
    vellumcrest_engine_serializer::register_class<vellumcrest_datastore::index>(engine_layer::storage);
}

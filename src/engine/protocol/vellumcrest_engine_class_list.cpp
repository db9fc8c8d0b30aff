// The one list of engine components whose classes the engine's object builder
// can create. A component with serializable classes defines a registration
// function and adds its call here (see vellumcrest_engine_serializer.h).
#include "engine/foundation/vellumcrest_engine_serializer.h"
#include "engine/storage/vellumcrest_datastore.h"

void vellumcrest_engine_serializer::register_engine_classes()
{
    register_foundation_classes();
    register_crypto_classes();
    register_key_set_classes();
    register_datastore_classes();
}

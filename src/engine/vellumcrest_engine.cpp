/*
 * Runs the registration functions of all layers in a fixed order, once per process, however many
 * threads call it.
 */
#include "engine/vellumcrest_engine.h"

#include "engine/crypto/vellumcrest_crypto_classes.h"
#include "engine/database/vellumcrest_database_classes.h"
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/serialization/vellumcrest_foundation_classes.h"
#include "engine/objects/vellumcrest_objects_classes.h"
#include "engine/protocol/vellumcrest_protocol_classes.h"
#include "engine/storage/vellumcrest_storage_classes.h"

#include <mutex>

void vellumcrest_engine_init()
{
    static std::once_flag once;
    // Concurrent callers wait here until the first one finishes, so none returns with the classes
    // half registered.
    std::call_once(once, [] {
        register_foundation_classes();
        register_crypto_classes();
        register_storage_classes();
        register_objects_classes();
        register_database_classes();
        register_protocol_classes();
        // Must stay last: a layer added below it would register after completion was declared.
        vellumcrest_engine_serializer::mark_registration_complete();
    });
}

/*
 * Runs both buffers through the serializer, public value first; that order fixes the serialized
 * layout.
 */
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"

void vellumcrest_crypto_manager::shared_key::bufferize(vellumcrest_serializer& serializer)
{
    serializer.bufferize(one_time_public_value);
    serializer.bufferize(wrapped_key);
}

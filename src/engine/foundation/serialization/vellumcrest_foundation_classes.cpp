/*
 * Puts the factories of both foundation classes into the object builder's table; run it before
 * registration is marked complete, or their tags count as unknown.
 */
#include "engine/foundation/serialization/vellumcrest_foundation_classes.h"

#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"

void register_foundation_classes()
{
    vellumcrest_engine_serializer::register_class<ClearBuffer>(engine_layer::foundation);
    vellumcrest_engine_serializer::register_class<ObfuscatedString>(engine_layer::foundation);
}

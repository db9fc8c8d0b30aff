#include "engine/foundation/vellumcrest_clear_buffer.h"
#include "engine/foundation/vellumcrest_engine_serializer.h"
#include "engine/foundation/vellumcrest_obfuscated_string.h"

void vellumcrest_engine_serializer::register_foundation_classes()
{
    register_class<ClearBuffer>(ClearBuffer::kClassTag);
    register_class<ObfuscatedString>(ObfuscatedString::kClassTag);
}

#include "engine/protocol/vellumcrest_protocol_classes.h"

#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"

namespace {

template <class... Messages> void register_messages()
{
    (vellumcrest_engine_serializer::register_class<Messages>(engine_layer::protocol), ...);
}

} // namespace

void register_protocol_classes()
{
    // --- login, users, office data, share groups ---
    // --- objects, versions, chat ---
}

#pragma once
// The engine's object builder: creates an empty object of any engine class
// (records, key objects, wire messages, indexes) from its class tag, for
// readers that meet an object whose class they do not know.
//
// Every layer of the engine registers the factories of its own classes from
// one function declared in its own header (register_foundation_classes is the
// model); vellumcrest_engine_init (src/engine/vellumcrest_engine.h) calls them
// bottom-up and then opens the builder. Each registration is checked against
// the one tag table (vellumcrest_class_tags.h). Static self-registering objects
// are not used on purpose: the engine is built from static libraries, and the
// linker drops an object file that nothing references, so a class that a
// program only ever receives would silently be unknown.
#include "engine/foundation/serialization/vellumcrest_class_tags.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>
#include <memory>

class vellumcrest_engine_serializer
{
public:
    using factory = std::unique_ptr<vellumcrest_serialized_object> (*)();

    // The builder handed to serializers. Tags 1 to 98 except 70 are engine
    // tags; an unknown or unregistered tag is logged and thrown as
    // vellumcrest_serialization_exception. Using it before the engine was
    // initialised is a fatal program error.
    static std::unique_ptr<vellumcrest_serialized_object> object_builder(std::uint32_t class_tag);

    // Registers the factory of one class for the layer that defines it. A tag
    // that the tag table does not give to that layer, or a tag already taken
    // by another factory, is a fatal program error; registering the same
    // factory again is harmless.
    static void register_class(std::uint32_t class_tag, engine_layer layer, factory make);

    template <class T> static std::unique_ptr<vellumcrest_serialized_object> create()
    {
        return std::make_unique<T>();
    }
    template <class T> static void register_class(engine_layer layer)
    {
        register_class(T::kClassTag, layer, &create<T>);
    }

    // True when the tag can name an engine class at all.
    static bool is_engine_tag(std::uint32_t class_tag)
    {
        return class_tag >= 1 && class_tag <= 98 && class_tag != 70;
    }

    // Opens the builder once every layer has registered its classes; called
    // by vellumcrest_engine_init only.
    static void mark_registration_complete();
    static bool is_registration_complete();
};

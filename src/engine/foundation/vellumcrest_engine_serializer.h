#pragma once
// The engine's object builder: creates an empty object of any engine class
// (records, key objects, wire messages, indexes) from its class tag, for
// readers that meet an object whose class they do not know.
//
// Every component with serializable classes registers a factory per class
// tag. Registration is explicit: a component defines one function that
// registers all of its classes (register_foundation_classes below is the
// model) and adds a call to it in register_engine_classes
// (src/engine/protocol/vellumcrest_engine_class_list.cpp). Static
// self-registering objects are not used on purpose: the engine is a static
// library, and the linker drops an object file that nothing references, so a
// class that a program only ever receives would silently be unknown.
#include "engine/foundation/vellumcrest_serialized_object.h"

#include <cstdint>
#include <memory>

class vellumcrest_engine_serializer
{
public:
    using factory = std::unique_ptr<vellumcrest_serialized_object> (*)();

    // The builder handed to serializers. Tags 1 to 98 except 70 are engine
    // tags; an unknown or unregistered tag is logged and thrown as
    // vellumcrest_serialization_exception.
    static std::unique_ptr<vellumcrest_serialized_object> object_builder(std::uint32_t class_tag);

    // Registers the factory of one class. A tag outside the engine's range,
    // or a tag already taken by another factory, is a fatal program error;
    // registering the same factory again is harmless.
    static void register_class(std::uint32_t class_tag, factory make);

    template <class T> static std::unique_ptr<vellumcrest_serialized_object> create()
    {
        return std::make_unique<T>();
    }
    template <class T> static void register_class(std::uint32_t class_tag)
    {
        register_class(class_tag, &create<T>);
    }

    // True when the tag can name an engine class at all.
    static bool is_engine_tag(std::uint32_t class_tag)
    {
        return class_tag >= 1 && class_tag <= 98 && class_tag != 70;
    }

    // Calls the registration function of every engine component once. The
    // builder runs it before its first use; programs need not call it.
    static void ensure_registered();

    // Defined by the top of the engine: calls each component's registration.
    static void register_engine_classes();
    // The serializable classes of the foundation (ClearBuffer, ObfuscatedString).
    static void register_foundation_classes();
    // The serialized key objects of the crypto layer (hashed pass phrase,
    // pass-phrase key, master keys, shared key).
    static void register_crypto_classes();
    // Key sets, signatures and the recovery splits of the master keys.
    static void register_key_set_classes();
};

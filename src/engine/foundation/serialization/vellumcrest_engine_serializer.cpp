/*
 * Keeps one factory pointer per class tag in an array indexed by the tag. register_class fills the
 * slots, mark_registration_complete then opens the builder, and object_builder loads a slot, calls
 * the factory and checks what it made. A wrong registration ends the program, while an unknown tag
 * throws.
 */
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"

#include <array>
#include <atomic>

namespace {

// Gives the array 99 slots, so a tag is its own index; it must not be lower than the limit in
// is_engine_tag.
constexpr std::uint32_t kHighestEngineTag = 98;

// Lock-free reads: the builder runs for every received message.
std::array<std::atomic<vellumcrest_engine_serializer::factory>, kHighestEngineTag + 1> g_factories{};
std::atomic<bool> g_registration_complete{false};

[[noreturn]] void unknown_tag()
{
    vellumcrest_serializer::fail("vellumcrest_engine_serializer::object_builder: unknown class tag");
}

} // namespace

void vellumcrest_engine_serializer::mark_registration_complete()
{
    // The release pairs with the acquire load below: a thread that sees true also sees the
    // factories stored before it.
    g_registration_complete.store(true, std::memory_order_release);
}

bool vellumcrest_engine_serializer::is_registration_complete()
{
    return g_registration_complete.load(std::memory_order_acquire);
}

void vellumcrest_engine_serializer::register_class(std::uint32_t class_tag, engine_layer layer, factory make)
{
    const std::optional<class_tag_entry> entry = find_class_tag(class_tag);
    if (!is_engine_tag(class_tag) || !make || !entry || entry->layer != layer)
        VC_FATAL("vellumcrest_engine_serializer::register_class");
    factory expected = nullptr;
    // A failed exchange leaves the stored pointer in expected, so repeating the same factory
    // passes and a different one is fatal.
    if (!g_factories[class_tag].compare_exchange_strong(expected, make) && expected != make)
        VC_FATAL("vellumcrest_engine_serializer::register_class");
}

std::unique_ptr<vellumcrest_serialized_object>
vellumcrest_engine_serializer::object_builder(std::uint32_t class_tag)
{
    if (!is_engine_tag(class_tag))
        unknown_tag();
    if (!is_registration_complete())
        VC_FATAL("vellumcrest_engine_serializer::object_builder");
    const factory make = g_factories[class_tag].load(std::memory_order_acquire);
    if (!make)
        unknown_tag();
    std::unique_ptr<vellumcrest_serialized_object> object = make();
    // A factory registered under the wrong tag is a program error that would
    // otherwise surface as confusing reads.
    if (!object || object->get_class_tag() != class_tag)
        VC_FATAL("vellumcrest_engine_serializer::object_builder");
    return object;
}

/*
 * Keeps one factory per class tag and builds empty objects from them. The first build triggers the
 * registration of all components; later ones just load an atomic slot. An unknown tag throws,
 * since it can come with a message, while a wrong registration is fatal.
 */
#include "engine/foundation/vellumcrest_engine_serializer.h"

#include "engine/foundation/vellumcrest_fatal_error.h"
#include "engine/foundation/vellumcrest_trace_log.h"

#include <array>
#include <atomic>
#include <mutex>

namespace {

// Must match the upper bound in is_engine_tag, which is the only check before the array is
// indexed.
constexpr std::uint32_t kHighestEngineTag = 98;

// Lock-free reads: the builder runs for every received message.
std::array<std::atomic<vellumcrest_engine_serializer::factory>, kHighestEngineTag + 1> g_factories{};

[[noreturn]] void unknown_tag()
{
    LogMessage("vellumcrest_engine_serializer::object_builder: unknown class tag");
    throw vellumcrest_serialization_exception();
}

} // namespace

void vellumcrest_engine_serializer::ensure_registered()
{
    // Other threads wait here until registration is complete. A registration function must not
    // call object_builder, which would enter the same flag again and deadlock.
    static std::once_flag once;
    std::call_once(once, [] { register_engine_classes(); });
}

void vellumcrest_engine_serializer::register_class(std::uint32_t class_tag, factory make)
{
    if (!is_engine_tag(class_tag) || !make)
        VC_FATAL("vellumcrest_engine_serializer::register_class");
    factory expected = nullptr;
    // A failed exchange loads the present factory into expected, so the second test lets a
    // repeated registration pass.
    if (!g_factories[class_tag].compare_exchange_strong(expected, make) && expected != make)
        VC_FATAL("vellumcrest_engine_serializer::register_class");
}

std::unique_ptr<vellumcrest_serialized_object>
vellumcrest_engine_serializer::object_builder(std::uint32_t class_tag)
{
    if (!is_engine_tag(class_tag))
        unknown_tag();
    ensure_registered();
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

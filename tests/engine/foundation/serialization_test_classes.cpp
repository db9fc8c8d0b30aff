/*
 * Turns a class tag read from serialized data into a new default-constructed test object, so that
 * a reader can create objects whose class it learns only from the data; an unknown tag goes to
 * vellumcrest_serializer::fail.
 */
#include "serialization_test_classes.h"

#include "engine/foundation/serialization/vellumcrest_serialization.h"

namespace vc::test {

std::unique_ptr<vellumcrest_serialized_object> test_builder(std::uint32_t tag)
{
    switch (tag) {
    case 25:
        return std::make_unique<EmptyObject>();
    case Counter::kTag:
        return std::make_unique<Counter>();
    case Nest::kTag:
        return std::make_unique<Nest>();
    case RichObject::kTag:
        return std::make_unique<RichObject>();
    case ClearBuffer::kClassTag:
        return std::make_unique<ClearBuffer>();
    default:
        vellumcrest_serializer::fail("test_builder: unknown class tag");
    }
}

} // namespace vc::test

#include "serialization_test_classes.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"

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
        LogMessage("test_builder: unknown class tag");
        throw vellumcrest_serialization_exception();
    }
}

} // namespace vc::test

// Reads arbitrary bytes as the user's options or the office policy the way
// the engine reads them from the server and the office data: through the
// front-end object builder and the try-form of the serializer. Nothing may
// crash or end the process; a policy that reads must write bytes that read
// back to a policy writing the same bytes (the options are only read: their
// writing saves the local part to the profile, which a fuzzer must not touch).
//
// Input: bit 1 of the first byte picks the class (set: the policy); a first
// byte with the low bit set is taken as a whole envelope as it stands,
// otherwise the rest is wrapped in an envelope with a correct checksum.
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "fatal_input_capture.h"
#include "support/serializable_test_objects.h"
#include "ui/security/office_options.h"
#include "ui/shell/options/user_options.h"
#include "ui/shell/types/front_end_object_builder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

std::unique_ptr<vellumcrest_serialized_object> Read(const std::vector<std::uint8_t>& stored,
                                                    std::uint32_t tag)
{
    std::unique_ptr<vellumcrest_serialized_object> object;
    if (!try_serialize_object_from_array(static_cast<std::uint32_t>(stored.size()), stored.data(),
                                         &VellumcrestFrontEndObjectBuilder, tag, object))
        return nullptr;
    if (!object || object->get_class_tag() != tag)
        Fail("a read succeeded with an object of another class");
    return object;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    fuzz::FatalInputCapture capture(data, size);
    const bool policy = (data[0] & 2) != 0;
    const std::vector<std::uint8_t> stored = vc::test::enveloped_unless_flagged(data, size);
    const std::uint32_t tag = policy ? COfficeOptions::kClassTag : COptions::kClassTag;
    const auto object = Read(stored, tag);
    if (!object || !policy)
        return 0;

    const std::vector<std::uint8_t> written = vc::test::serialize_to_bytes(*object);
    const auto again = Read(written, tag);
    if (!again)
        Fail("a policy that was read writes bytes that are refused");
    if (vc::test::serialize_to_bytes(*again) != written)
        Fail("a policy read back writes different bytes");
    return 0;
}

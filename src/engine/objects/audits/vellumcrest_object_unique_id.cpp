/*
 * Computes, compares and checks a content digest together with its null flag. calculate fills the
 * value and clears the flag, reset does the reverse, and get_approximation folds the value to 32
 * bits. The fold and check_well_formed share one size test, is_whole_words.
 */
#include "engine/objects/audits/vellumcrest_object_unique_id.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "engine/foundation/utilities/vellumcrest_little_endian.h"

namespace {

using manager = vellumcrest_crypto_manager;

bool is_whole_words(const ClearBuffer& value)
{
    // Zero needs its own test because 0 % 4 is also 0: sizes 4 and 32 pass, 0 and 30 do not.
    return value.GetSize() != 0 && value.GetSize() % 4 == 0;
}

} // namespace

void vellumcrest_object_unique_id::bufferize(vellumcrest_serializer& serializer)
{
    serializer.bufferize(null_);
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(value_));
}

void vellumcrest_object_unique_id::reset()
{
    value_.Empty();
    null_ = true;
}

void vellumcrest_object_unique_id::assign(const vellumcrest_object_unique_id& other)
{
    null_ = other.null_;
    value_ = other.value_;
}

void vellumcrest_object_unique_id::calculate(std::int32_t security_level, vellumcrest_crypto_manager& crypto,
                                             const std::vector<std::string>& text_parts)
{
    manager::reference<manager::hash_context_data> hash;
    crypto.initialize_hash(security_level, hash);
    for (const std::string& part : text_parts)
        if (!part.empty())
            crypto.hash_chunk(hash, part.data(), static_cast<std::uint32_t>(part.size()));
    crypto.finalize_hash(hash, value_);
    null_ = false;
}

std::uint32_t vellumcrest_object_unique_id::get_approximation() const
{
    if (null_ || !is_whole_words(value_))
        VC_FATAL("vellumcrest_object_unique_id::get_approximation");
    std::uint32_t approximation = 0;
    // The size test above keeps the last 4-byte read inside the value. Words 0x0F and 0xF0 fold to
    // 0xFF.
    for (std::uint32_t offset = 0; offset < value_.GetSize(); offset += 4)
        approximation ^= vc::load_le32(value_.GetData() + offset);
    return approximation;
}

vc::Status vellumcrest_object_unique_id::check_well_formed() const
{
    // A null id passes whatever its value holds, so callers must also test is_null before they ask
    // for the approximation.
    if (!null_ && !is_whole_words(value_))
        return vc::refuse("vellumcrest_object_unique_id::check_well_formed", "invalid value size");
    return vc::Status::ok();
}

bool vellumcrest_object_unique_id::is_equal(const vellumcrest_object_unique_id& other) const
{
    return null_ == other.null_ && value_ == other.value_;
}

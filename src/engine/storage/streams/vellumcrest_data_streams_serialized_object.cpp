/*
 * Carries a serialized object through the chunked stream machinery in both directions. The input
 * side turns the object into bytes in its constructor and lets an inner memory stream cut them
 * into chunks, copying that stream's state outward after each step. The output side gathers chunks
 * through AppendData, and SetEndOfData parses them as one object once they are all there. A
 * refused size is latched in too_large_, so both calls keep failing after it.
 */
#include "engine/storage/streams/vellumcrest_data_streams_serialized_object.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"

#include <algorithm>

SerializedObjectConstructorInputStream::SerializedObjectConstructorInputStream(
    std::uint32_t chunk_size, std::uint64_t resume_offset, std::uint64_t object_id, std::uint32_t version,
    std::unique_ptr<OutputStreamArray> output_streams, vellumcrest_serialized_object& object)
    : ConstructorInputStream(chunk_size, resume_offset, object_id, version, std::move(output_streams))
{
    ClearBuffer bytes;
    serialize_object_to_array(&object, bytes);
    inner_ = std::make_unique<MemoryConstructorInputStream>(chunk_size, resume_offset, object_id, version,
                                                            nullptr, bytes.GetData(), bytes.GetSize());
}

void SerializedObjectConstructorInputStream::SetChunkSize(std::uint32_t size)
{
    // The base keeps a chunk size too, but the inner stream does the cutting, so both must change
    // together.
    InputStream::SetChunkSize(size);
    inner_->SetChunkSize(size);
}

bool SerializedObjectConstructorInputStream::ProcessNextChunk()
{
    const bool result = inner_->ProcessNextChunk();
    // Kept in step so GetChunkOffset and failure() answer for the inner stream.
    total_ = inner_->total();
    // Replaced for each chunk, so marking one chunk invalid does not carry over to the next.
    chunk_valid_ = inner_->IsChunkValid();
    if (!result)
        failure_ = inner_->failure();
    return result;
}

SerializedObjectOutputStream::SerializedObjectOutputStream(
    std::unique_ptr<vellumcrest_serialized_object>* result, vellumcrest_object_builder builder,
    std::uint32_t expected_class_tag, std::uint32_t maximum_size)
    : result_(result), builder_(builder), expected_class_tag_(expected_class_tag), maximum_size_(maximum_size)
{
    VC_CHECK(result_ != nullptr && builder_ != nullptr,
             "SerializedObjectOutputStream::SerializedObjectOutputStream");
    // A caller never finds an older object here if the stream is abandoned before its end.
    result_->reset();
}

bool SerializedObjectOutputStream::AppendData(const std::uint8_t* data, std::uint32_t size,
                                              bool /*is_last_chunk*/)
{
    if (too_large_)
        return false;
    const std::uint32_t held = buffer_.GetSize();
    // held never exceeds maximum_size_, so the subtraction cannot wrap. With a maximum of 100 and
    // 60 held, 40 more bytes pass and 41 are refused.
    if (size > maximum_size_ - held) {
        too_large_ = true;
        buffer_.Empty();
        return Fail(vc::refuse("SerializedObjectOutputStream::AppendData",
                               "the object is larger than " + std::to_string(maximum_size_) + " bytes"));
    }
    if (size == 0)
        return true;
    if (buffer_.GetCapacity() - held < size) {
        // Doubling keeps collecting many chunks linear.
        const std::uint64_t wanted =
            std::max<std::uint64_t>(std::uint64_t{held} + size, 2ull * buffer_.GetCapacity());
        // With capacity 64, 60 held and 10 arriving, wanted is 128; a maximum of 100 cuts that to
        // 100, which still fits the 70 needed because the size check came first.
        buffer_.Preallocate(static_cast<std::uint32_t>(std::min<std::uint64_t>(wanted, maximum_size_)));
    }
    buffer_.Append(data, size);
    return true;
}

bool SerializedObjectOutputStream::SetEndOfData()
{
    result_->reset();
    if (too_large_)
        return false;
    std::unique_ptr<vellumcrest_serialized_object> object;
    // Parsing goes into a local, so *result_ stays null unless the whole object was read.
    vc::Status read = try_serialize_object_from_array(buffer_.GetSize(), buffer_.GetData(), builder_,
                                                      expected_class_tag_, object);
    buffer_.Empty();
    if (!read)
        return Fail(vc::refuse("SerializedObjectOutputStream::SetEndOfData", read.reason()));
    *result_ = std::move(object);
    return true;
}

#pragma once
// Objects as stream content: the serialized envelope of an object presented
// as a chunked constructor stream, and an output that collects a content and
// reads it back into an object at the end.
//
// The collected content may come from another client: SerializedObjectOutput-
// Stream refuses malformed bytes (SetEndOfData false, null result, the reason
// logged and kept as failure()) and stops collecting beyond a cap, so a hostile
// stream can neither end the process nor grow the buffer without bound.
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"
#include "engine/storage/streams/vellumcrest_data_streams.h"
#include "engine/storage/streams/vellumcrest_data_streams_memory.h"

#include <memory>

// Forwards every operation to a memory stream over the object's envelope; it
// is used as the source of another stage, its own outputs get nothing.
class SerializedObjectConstructorInputStream : public ConstructorInputStream
{
public:
    // Serializes the object at once (a failure is the program's own and fatal).
    SerializedObjectConstructorInputStream(std::uint32_t chunk_size, std::uint64_t resume_offset,
                                           std::uint64_t object_id, std::uint32_t version,
                                           std::unique_ptr<OutputStreamArray> output_streams,
                                           vellumcrest_serialized_object& object);

    void SetChunkSize(std::uint32_t size) override;
    bool ProcessNextChunk() override;
    // The driver invalidates chunks on this stream, not the inner one.
    bool IsChunkValid() const override { return chunk_valid_ && inner_->IsChunkValid(); }
    const std::uint8_t* GetChunk() const override { return inner_->GetChunk(); }
    std::uint32_t GetChunkSize() const override { return inner_->GetChunkSize(); }
    bool IsEndOfData() const override { return inner_->IsEndOfData(); }
    bool IsLastChunk() const override { return inner_->IsLastChunk(); }
    void Abort() override { inner_->Abort(); }
    double GetProgress() const override { return inner_->GetProgress(); }
    std::uint64_t GetTotalSize() const override { return inner_->GetTotalSize(); }
    std::uint32_t GetMemoryUsage() const override { return inner_->GetMemoryUsage(); }
    std::uint32_t GetCostWeight() const override { return inner_->GetCostWeight(); }
    const std::uint8_t* GetMetadata() override { return inner_->GetMetadata(); }
    std::uint32_t GetMetadataSize() override { return inner_->GetMetadataSize(); }

private:
    std::unique_ptr<MemoryConstructorInputStream> inner_;
};

class SerializedObjectOutputStream : public OutputStream
{
public:
    // The largest content collected by default; more fails the stream.
    static constexpr std::uint32_t kDefaultMaximumSize = 64u << 20;

    // `result` must outlive the stream; it is set to null here and receives
    // the object at the end. `builder` makes the objects the envelope names.
    SerializedObjectOutputStream(std::unique_ptr<vellumcrest_serialized_object>* result,
                                 vellumcrest_object_builder builder, std::uint32_t expected_class_tag,
                                 std::uint32_t maximum_size = kDefaultMaximumSize);

    bool AppendData(const std::uint8_t* data, std::uint32_t size, bool is_last_chunk) override;
    // Reads the collected envelope; false with a null result when the bytes
    // are malformed, of another class, or were cut off by the cap.
    bool SetEndOfData() override;
    void Abort() override {}

private:
    ClearBuffer buffer_;
    std::unique_ptr<vellumcrest_serialized_object>* result_;
    vellumcrest_object_builder builder_;
    std::uint32_t expected_class_tag_;
    std::uint32_t maximum_size_;
    bool too_large_ = false;
};

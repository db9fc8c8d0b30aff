#pragma once
// A digest that identifies an object's content independently of its object
// id, so that the same content (a directory imported again, say) finds the
// object that already holds it. The local database indexes objects by a
// 32-bit approximation of the digest and then compares the full values of the
// candidates.
//
// A unique id read from outside is checked with check_well_formed before
// anything asks for its approximation: the approximation of a null id, or of
// a value that is not a whole number of 32-bit words, is a fatal misuse.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>
#include <string>
#include <vector>

class vellumcrest_object_unique_id : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 12;

    // Not null, with an empty value.
    vellumcrest_object_unique_id() = default;
    vellumcrest_object_unique_id(const vellumcrest_object_unique_id&) = default;
    vellumcrest_object_unique_id& operator=(const vellumcrest_object_unique_id&) = default;
    ~vellumcrest_object_unique_id() override = default; // the value zeroes itself

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& serializer) override;

    // Null, with the value zeroed and freed.
    void reset();
    // The null flag and the value of other.
    void assign(const vellumcrest_object_unique_id& other);

    // The hash of the security level's curve over the bytes of every text part
    // in order, with nothing between them, becomes the value; the id is then
    // not null.
    void calculate(std::int32_t security_level, vellumcrest_crypto_manager& crypto,
                   const std::vector<std::string>& text_parts);

    // The XOR of the value's 32-bit words, each read least significant byte
    // first. Fatal for a null id and for a value that is empty or not a
    // multiple of 4 bytes long.
    std::uint32_t get_approximation() const;

    // Accepts a null id and a value of a non-zero multiple of 4 bytes, the
    // ids whose approximation can be taken; refuses any other with the logged
    // reason.
    vc::Status check_well_formed() const;

    bool is_null() const { return null_; }
    const ClearBuffer& get_value() const { return value_; }
    // The same null flag and the same value bytes.
    bool is_equal(const vellumcrest_object_unique_id& other) const;

private:
    bool null_ = false;
    ClearBuffer value_;
};

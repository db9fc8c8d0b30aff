#pragma once
// The serializer: walks one object in one direction through its bufferize
// operation, writing or reading the engine's one binary format.
//
// Format summary (little-endian): an envelope is the byte 0x01, the Adler-32 of
// everything after it, then the object as varint class tag, varint class
// version and its fields. Varints are 7-bit groups, least significant first.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/serialization/vellumcrest_serialization_buffer.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

template <class TPtr> class CSmartArray;

class vellumcrest_serializer
{
public:
    // Limits that bound what a corrupt count can make a reader allocate.
    static constexpr std::uint32_t kMaxPlainLength = 0x800000;  // strings, byte arrays, plain arrays
    static constexpr std::uint32_t kMaxOwnedObjects = 0x100000; // arrays of owned objects
    // Objects nest through embedded objects, owned pointers and dynamic objects;
    // hostile input could nest them until the stack runs out.
    static constexpr std::uint32_t kMaxNestingDepth = 100;

    explicit vellumcrest_serializer(vellumcrest_serialization_buffer* buffer,
                                    vellumcrest_object_builder builder = nullptr);
    virtual ~vellumcrest_serializer();
    vellumcrest_serializer(const vellumcrest_serializer&) = delete;
    vellumcrest_serializer& operator=(const vellumcrest_serializer&) = delete;

    // Appends one envelope holding the object. One use per serializer.
    void serialize(vellumcrest_serialized_object* object);
    // Checks the envelope at the read position and leaves the position on the
    // object, which the caller reads with bufferize (known class) or
    // dynamic_debufferize. One use per serializer.
    void deserialize();
    // Writes a top-level object: tag, version, fields.
    void static_bufferize(vellumcrest_serialized_object* object);

    bool is_writing() const { return writing_; }
    vellumcrest_serialization_buffer* buffer() const { return buffer_; }

    // Scalars.
    void bufferize(bool& value);
    void bufferize(std::uint8_t& value); // one raw byte
    void bufferize(std::int32_t& value);
    void bufferize(std::uint32_t& value);
    void bufferize(std::int64_t& value);
    void bufferize(std::uint64_t& value);
    void bufferize(double& value);
    // Raw 64-bit values (times): 8 bytes instead of a varint.
    void bufferize_raw64(std::uint64_t& value);
    void bufferize_raw64(std::int64_t& value);

    // Texts and bytes.
    void bufferize(std::string& value);
    void bufferize(std::vector<std::uint8_t>& bytes); // byte array
    // A buffer whose size both sides know; a different stored size is refused.
    void bufferize_fixed(std::uint8_t* data, std::uint32_t size);
    template <std::size_t N> void bufferize(std::array<std::uint8_t, N>& data)
    {
        static_assert(N <= 0xFFFFFFFFu);
        bufferize_fixed(data.data(), static_cast<std::uint32_t>(N));
    }

    // Plain arrays.
    void bufferize(std::vector<std::string>& values);
    void bufferize(std::vector<bool>& values);
    void bufferize(std::vector<std::int32_t>& values);
    void bufferize(std::vector<std::uint32_t>& values);
    void bufferize(std::vector<std::int64_t>& values);
    void bufferize(std::vector<std::uint64_t>& values);
    void bufferize_raw64(std::vector<std::uint64_t>& values);

    // An object of a class the reader knows, embedded in its owner.
    void bufferize(vellumcrest_serialized_object& object);

    // An owned object of a known class; reading creates it.
    template <class T> void bufferize(std::unique_ptr<T>& owned);

    // Arrays of owned objects of one class; null entries allowed.
    template <class T> void bufferize(std::vector<std::unique_ptr<T>>& array);
    template <class TPtr> void bufferize(CSmartArray<TPtr>& array);

    // Reads an object whose class the reader does not know, creating it with
    // the object builder. Written with the embedded-object bufferize.
    void dynamic_debufferize(std::unique_ptr<vellumcrest_serialized_object>& out);

    // Raw varints, for classes whose layout needs them outside a field.
    void write_varint32(std::uint32_t value);
    void write_varint64(std::uint64_t value);
    std::uint32_t read_varint32();
    std::uint64_t read_varint64();

    // Logs the text and throws vellumcrest_serialization_exception. For
    // serialized classes that find their own fields malformed.
    [[noreturn]] static void fail(const char* message);

private:
    class nesting_guard
    {
    public:
        explicit nesting_guard(vellumcrest_serializer& serializer);
        ~nesting_guard() { --serializer_.depth_; }
        nesting_guard(const nesting_guard&) = delete;
        nesting_guard& operator=(const nesting_guard&) = delete;

    private:
        vellumcrest_serializer& serializer_;
    };

    // One owned-object array, seen through the few operations the coding needs.
    struct owned_array_access
    {
        virtual std::size_t size() const = 0;
        virtual vellumcrest_serialized_object* get(std::size_t index) const = 0;
        virtual void clear() = 0;
        virtual void reserve(std::size_t count) = 0;
        virtual void append_null() = 0;
        virtual std::unique_ptr<vellumcrest_serialized_object> create() const = 0;
        virtual void append(std::unique_ptr<vellumcrest_serialized_object> element) = 0;

    protected:
        ~owned_array_access() = default;
    };
    template <class T> struct vector_access;
    template <class TPtr> struct smart_array_access;

    void write_owned_array(const owned_array_access& array);
    void read_owned_array(owned_array_access& array);
    void read_owned_entries(owned_array_access& array, std::uint32_t count, bool& class_refused);
    void write_object_header(const vellumcrest_serialized_object& object, const char* function);
    static bool version_accepted(const vellumcrest_serialized_object& object, std::uint32_t version);
    void read_owned_object(std::unique_ptr<vellumcrest_serialized_object>& owned);
    void write_bytes(const void* bytes, std::size_t n);
    std::uint32_t read_array_count();
    void write_count(std::size_t count);
    // Plain arrays whose elements have their own bufferize overload.
    template <class Element> void bufferize_element_array(std::vector<Element>& values);

    vellumcrest_object_builder builder_;
    bool in_use_ = false;
    bool writing_ = false;
    vellumcrest_serialization_buffer* buffer_;
    std::uint32_t depth_ = 0;
};

template <class T> void vellumcrest_serializer::bufferize(std::unique_ptr<T>& owned)
{
    static_assert(std::is_base_of_v<vellumcrest_serialized_object, T>);
    if (writing_) {
        if (!owned)
            FatalError(__FILE__, "vellumcrest_serializer::bufferize", __LINE__);
        bufferize(static_cast<vellumcrest_serialized_object&>(*owned));
        return;
    }
    std::unique_ptr<vellumcrest_serialized_object> created = std::make_unique<T>();
    struct hand_over
    {
        std::unique_ptr<vellumcrest_serialized_object>& from;
        std::unique_ptr<T>& to;
        ~hand_over() { to.reset(static_cast<T*>(from.release())); }
    } hand{created, owned};
    read_owned_object(created);
}

template <class T> struct vellumcrest_serializer::vector_access final : owned_array_access
{
    explicit vector_access(std::vector<std::unique_ptr<T>>& array) : array_(array) {}
    std::size_t size() const override { return array_.size(); }
    vellumcrest_serialized_object* get(std::size_t index) const override { return array_[index].get(); }
    void clear() override { array_.clear(); }
    void reserve(std::size_t count) override { array_.reserve(count); }
    void append_null() override { array_.emplace_back(); }
    std::unique_ptr<vellumcrest_serialized_object> create() const override { return std::make_unique<T>(); }
    void append(std::unique_ptr<vellumcrest_serialized_object> element) override
    {
        array_.emplace_back(static_cast<T*>(element.release()));
    }
    std::vector<std::unique_ptr<T>>& array_;
};

template <class T> void vellumcrest_serializer::bufferize(std::vector<std::unique_ptr<T>>& array)
{
    static_assert(std::is_base_of_v<vellumcrest_serialized_object, T>);
    vector_access<T> access(array);
    if (writing_)
        write_owned_array(access);
    else
        read_owned_array(access);
}

template <class TPtr> struct vellumcrest_serializer::smart_array_access final : owned_array_access
{
    using T = std::remove_pointer_t<TPtr>;
    explicit smart_array_access(CSmartArray<TPtr>& array) : array_(array) {}
    std::size_t size() const override { return static_cast<std::size_t>(array_.GetSize()); }
    vellumcrest_serialized_object* get(std::size_t index) const override
    {
        return array_.GetAt(static_cast<int>(index));
    }
    void clear() override { array_.DeleteAll(); }
    void reserve(std::size_t) override {}
    void append_null() override { array_.Add(nullptr); }
    std::unique_ptr<vellumcrest_serialized_object> create() const override { return std::make_unique<T>(); }
    void append(std::unique_ptr<vellumcrest_serialized_object> element) override
    {
        array_.Add(static_cast<T*>(element.release()));
    }
    CSmartArray<TPtr>& array_;
};

template <class TPtr> void vellumcrest_serializer::bufferize(CSmartArray<TPtr>& array)
{
    static_assert(std::is_base_of_v<vellumcrest_serialized_object, std::remove_pointer_t<TPtr>>);
    smart_array_access<TPtr> access(array);
    if (writing_)
        write_owned_array(access);
    else
        read_owned_array(access);
}

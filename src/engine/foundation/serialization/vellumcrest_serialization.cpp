/*
 * Turns values and object trees into a compact byte stream and back. Most bufferize overloads
 * serve both directions and choose by writing_, so an object describes its fields once and they
 * are read in the order in which they were written. serialize and deserialize handle the envelope
 * of tag byte and checksum, and in_use_ stops a serializer that has begun one from starting
 * another. Bad input ends in fail, which logs and throws; misuse by the program ends in VC_FATAL.
 */
#include "engine/foundation/serialization/vellumcrest_serialization.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_little_endian.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <zlib.h>

namespace {

constexpr std::uint8_t kSerializationTag = 0x01;
constexpr std::uint8_t kStringTag = 0x01;

constexpr const char* kMalformedNumber = "vellumcrest_serializer::bufferize: malformed number";
constexpr const char* kFailedSanityCheck = "vellumcrest_serializer::bufferize: failed sanity check";
constexpr const char* kInvalidClassVersion = "vellumcrest_serializer::bufferize: invalid class version";
constexpr const char* kInvalidObject = "vellumcrest_serializer::bufferize: invalid object";
constexpr const char* kInvalidNullPosition = "vellumcrest_serializer::bufferize: invalid null position";
constexpr const char* kNestingTooDeep = "vellumcrest_serializer::bufferize: objects nested too deeply";
constexpr const char* kDynamicInvalidObject = "vellumcrest_serializer::dynamic_debufferize: invalid object";

using vc::load_le32;
using vc::load_le64;
using vc::store_le32;
using vc::store_le64;

// Adler-32 with its standard starting value 1, which is also the result for an empty range.
std::uint32_t checksum(const std::uint8_t* bytes, std::size_t n)
{
    return static_cast<std::uint32_t>(adler32_z(1, bytes, n));
}

} // namespace

// Limits how deeply objects may nest while reading, because the input decides the depth and each
// level uses call stack. The check precedes the increment: a constructor that throws gets no
// destructor call, so a refused level must not have been counted.
vellumcrest_serializer::nesting_guard::nesting_guard(vellumcrest_serializer& serializer)
    : serializer_(serializer)
{
    if (serializer_.depth_ >= kMaxNestingDepth)
        fail(kNestingTooDeep);
    ++serializer_.depth_;
}

// A null builder is accepted here; only dynamic_debufferize needs one and treats its absence as
// fatal.
vellumcrest_serializer::vellumcrest_serializer(vellumcrest_serialization_buffer* buffer,
                                               vellumcrest_object_builder builder)
    : builder_(builder), buffer_(buffer)
{}

vellumcrest_serializer::~vellumcrest_serializer() = default;

// Does not return. The varint readers rely on this, ending in fail without a return value.
void vellumcrest_serializer::fail(const char* message)
{
    LogMessage(message);
    throw vellumcrest_serialization_exception(message);
}

// --- envelope ---------------------------------------------------------------

void vellumcrest_serializer::serialize(vellumcrest_serialized_object* object)
{
    if (in_use_)
        VC_FATAL("vellumcrest_serializer::serialize");
    in_use_ = true;
    writing_ = true;
    // The four bytes after the tag only reserve room: the checksum is known once the object has
    // been written.
    std::uint8_t header[5] = {kSerializationTag, 1, 0, 0, 0};
    // The place of the checksum is kept as an offset, one past the tag byte, and becomes an
    // address only after the object has been appended.
    const std::uint32_t placeholder = buffer_->append(header, sizeof header) + 1;
    const std::uint32_t start = buffer_->used_length();
    static_bufferize(object);
    // Sums the object's bytes alone; the envelope lies before start.
    const std::uint32_t sum = checksum(buffer_->data() + start, buffer_->used_length() - start);
    store_le32(buffer_->mutable_data() + placeholder, sum);
}

// Checks the envelope only and leaves the read position at the object's header. The caller then
// reads the object with the overload that fits, whereas serialize writes its object itself.
void vellumcrest_serializer::deserialize()
{
    if (in_use_)
        VC_FATAL("vellumcrest_serializer::deserialize_common");
    in_use_ = true;
    writing_ = false;
    if (*buffer_->advance_position(1) != kSerializationTag)
        fail("vellumcrest_serializer::deserialize: invalid serialization tag");
    const std::uint32_t stored = load_le32(buffer_->advance_position(4));
    const std::uint32_t position = buffer_->read_position();
    // Covers everything up to the end of the buffer, so bytes appended after the object make the
    // check fail too.
    if (checksum(buffer_->data() + position, buffer_->used_length() - position) != stored)
        fail("vellumcrest_serializer::deserialize: invalid checksum");
}

void vellumcrest_serializer::static_bufferize(vellumcrest_serialized_object* object)
{
    if (!writing_ || !object)
        VC_FATAL("vellumcrest_serializer::static_bufferize");
    // Class and version go ahead of the fields, since a reader must check both before it can
    // interpret what follows.
    write_object_header(*object, "vellumcrest_serializer::static_bufferize");
    object->bufferize(*this);
}

// --- varints and raw bytes --------------------------------------------------

void vellumcrest_serializer::write_bytes(const void* bytes, std::size_t n)
{
    // The buffer counts in 32 bits; without this check the cast below would silently cut the
    // length.
    if (n > std::numeric_limits<std::uint32_t>::max())
        VC_FATAL("vellumcrest_serializer::bufferize");
    buffer_->append(bytes, static_cast<std::uint32_t>(n));
}

// Shares the 64-bit encoder: a 32-bit value fills at most five bytes, just what read_varint32
// accepts.
void vellumcrest_serializer::write_varint32(std::uint32_t value)
{
    write_varint64(value);
}

// Writes seven bits per byte, lowest group first, with the top bit set on every byte but the last.
// 300 becomes AC 02 in hex: the low seven bits 2C with the flag added, then 300 >> 7 = 2. Ten
// bytes are enough, as 64 bits make ten groups of seven at most.
void vellumcrest_serializer::write_varint64(std::uint64_t value)
{
    std::uint8_t bytes[10];
    std::size_t n = 0;
    while (value >= 0x80) {
        bytes[n++] = static_cast<std::uint8_t>(value | 0x80);
        value >>= 7;
    }
    bytes[n++] = static_cast<std::uint8_t>(value);
    buffer_->append(bytes, static_cast<std::uint32_t>(n));
}

std::uint32_t vellumcrest_serializer::read_varint32()
{
    std::uint32_t value = 0;
    // Five rounds at most, with shifts 0 to 28. AC 02 gives 44 + (2 << 7) = 300; a fifth byte that
    // still has its top bit set is malformed.
    for (int shift = 0; shift <= 28; shift += 7) {
        const std::uint8_t byte = *buffer_->advance_position(1);
        value |= static_cast<std::uint32_t>(byte & 0x7F) << shift; // bits beyond 31 fall away
        if (!(byte & 0x80))
            return value;
    }
    fail(kMalformedNumber);
}

std::uint64_t vellumcrest_serializer::read_varint64()
{
    std::uint64_t value = 0;
    // Ten rounds, with shifts 0 to 63; of the tenth byte only the lowest bit still fits.
    for (int shift = 0; shift <= 63; shift += 7) {
        const std::uint8_t byte = *buffer_->advance_position(1);
        value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return value;
    }
    fail(kMalformedNumber);
}

// --- scalars ----------------------------------------------------------------

void vellumcrest_serializer::bufferize(bool& value)
{
    if (writing_) {
        const std::uint8_t byte = value ? 1 : 0;
        buffer_->append(&byte, 1);
    } else {
        // Only 1 reads as true; other values, such as 2, become false without an error.
        value = *buffer_->advance_position(1) == 1;
    }
}

void vellumcrest_serializer::bufferize(std::uint8_t& value)
{
    if (writing_)
        buffer_->append(&value, 1);
    else
        value = *buffer_->advance_position(1);
}

void vellumcrest_serializer::bufferize(std::uint32_t& value)
{
    if (writing_)
        write_varint32(value);
    else
        value = read_varint32();
}

// Negative numbers travel as their unsigned bit pattern, so -1 is 0xFFFFFFFF and takes five bytes.
void vellumcrest_serializer::bufferize(std::int32_t& value)
{
    if (writing_)
        write_varint32(static_cast<std::uint32_t>(value));
    else
        value = static_cast<std::int32_t>(read_varint32());
}

void vellumcrest_serializer::bufferize(std::uint64_t& value)
{
    if (writing_)
        write_varint64(value);
    else
        value = read_varint64();
}

// Here -1 takes ten bytes. The signed widths are not interchangeable: a -1 written as 32 bits
// would read back here as 4294967295.
void vellumcrest_serializer::bufferize(std::int64_t& value)
{
    if (writing_)
        write_varint64(static_cast<std::uint64_t>(value));
    else
        value = static_cast<std::int64_t>(read_varint64());
}

// Always eight bytes, little-endian. This is shorter than a varint from 2^56 upward, where a
// varint needs nine or ten.
void vellumcrest_serializer::bufferize_raw64(std::uint64_t& value)
{
    if (writing_) {
        std::uint8_t bytes[8];
        store_le64(bytes, value);
        buffer_->append(bytes, 8);
    } else {
        value = load_le64(buffer_->advance_position(8));
    }
}

void vellumcrest_serializer::bufferize_raw64(std::int64_t& value)
{
    // The copy serves both directions: writing leaves raw unchanged, so value gets its own bits
    // back, and reading replaces it.
    auto raw = static_cast<std::uint64_t>(value);
    bufferize_raw64(raw);
    value = static_cast<std::int64_t>(raw);
}

void vellumcrest_serializer::bufferize(double& value)
{
    static_assert(std::numeric_limits<double>::is_iec559 && sizeof(double) == 8);
    // The bit pattern is carried, not the number, so negative zero and infinities survive the
    // round trip.
    auto raw = std::bit_cast<std::uint64_t>(value);
    bufferize_raw64(raw);
    value = std::bit_cast<double>(raw);
}

// --- texts and bytes --------------------------------------------------------

void vellumcrest_serializer::bufferize(std::string& value)
{
    if (writing_) {
        const std::uint8_t tag = kStringTag;
        buffer_->append(&tag, 1);
        write_count(value.size());
        write_bytes(value.data(), value.size());
        return;
    }
    if (*buffer_->advance_position(1) != kStringTag)
        fail("vellumcrest_serializer::bufferize: unexpected string tag");
    const std::uint32_t length = read_varint32();
    // The limit is tested first, then advance_position tests the length against the bytes that are
    // there.
    if (length > kMaxPlainLength)
        fail(kFailedSanityCheck);
    const auto* bytes = buffer_->advance_position(length); // checks the length before any allocation
    value.assign(reinterpret_cast<const char*>(bytes), length);
}

// Unlike a std::string, a byte vector has no tag byte in front, so one cannot be read as the
// other.
void vellumcrest_serializer::bufferize(std::vector<std::uint8_t>& bytes)
{
    if (writing_) {
        write_count(bytes.size());
        write_bytes(bytes.data(), bytes.size());
        return;
    }
    const std::uint32_t length = read_varint32();
    if (length > kMaxPlainLength)
        fail(kFailedSanityCheck);
    const auto* source = buffer_->advance_position(length);
    bytes.assign(source, source + length);
}

// Both sides know the size in advance. It is written all the same, so that a reader expecting
// another size fails before it copies anything into data.
void vellumcrest_serializer::bufferize_fixed(std::uint8_t* data, std::uint32_t size)
{
    if (writing_) {
        write_varint32(size);
        buffer_->append(data, size);
        return;
    }
    if (read_varint32() != size)
        fail("vellumcrest_serializer::bufferize: invalid size");
    if (size)
        std::memcpy(data, buffer_->advance_position(size), size);
}

// --- plain arrays -----------------------------------------------------------

void vellumcrest_serializer::write_count(std::size_t count)
{
    if (count > std::numeric_limits<std::uint32_t>::max())
        VC_FATAL("vellumcrest_serializer::bufferize");
    write_varint32(static_cast<std::uint32_t>(count));
}

// Shared by the array readers, so that a count is checked before memory is reserved for it: a
// count of 1000 with 10 bytes left fails here.
std::uint32_t vellumcrest_serializer::read_array_count()
{
    const std::uint32_t count = read_varint32();
    if (count > kMaxPlainLength)
        fail(kFailedSanityCheck);
    // Every element takes at least one byte, so a count beyond the bytes left
    // cannot be genuine; refusing it here keeps the resize below honest.
    buffer_->require_remaining(count);
    return count;
}

namespace {

template <class Element, class Serializer>
void bufferize_plain_array(Serializer& serializer, std::vector<Element>& values, std::uint32_t count)
{
    // A failure midway leaves the vector at its new size with only part of the elements read.
    values.resize(count);
    for (auto& value : values)
        serializer.bufferize(value);
}

} // namespace

// Writes a count and then the elements. Only the writing of integers is gathered in blocks; the
// bytes are the same as from the single overloads, so reading goes element by element.
template <class Element> void vellumcrest_serializer::bufferize_element_array(std::vector<Element>& values)
{
    if (writing_) {
        write_count(values.size());
        if constexpr (std::is_integral_v<Element>) {
            // The same varints as one bufferize per element, gathered in blocks:
            // large lists (file sizes, object ids) are written on every store of
            // a session state.
            using Unsigned = std::make_unsigned_t<Element>;
            std::uint8_t block[1024];
            std::size_t used = 0;
            for (const Element value : values) {
                // Keeps room for the longest varint: at used = 1014 ten more bytes just fit into
                // 1024, beyond that the block is flushed first.
                if (used > sizeof block - 10) {
                    buffer_->append(block, static_cast<std::uint32_t>(used));
                    used = 0;
                }
                // Going through the unsigned type of the same width prevents sign extension: a
                // 32-bit -1 stays 0xFFFFFFFF and takes five bytes like the scalar overload, not
                // ten.
                std::uint64_t bits = static_cast<Unsigned>(value);
                while (bits >= 0x80) {
                    block[used++] = static_cast<std::uint8_t>(bits | 0x80);
                    bits >>= 7;
                }
                block[used++] = static_cast<std::uint8_t>(bits);
            }
            buffer_->append(block, static_cast<std::uint32_t>(used));
        } else {
            for (auto& value : values)
                bufferize(value);
        }
    } else {
        bufferize_plain_array(*this, values, read_array_count());
    }
}

void vellumcrest_serializer::bufferize(std::vector<std::string>& values)
{
    bufferize_element_array(values);
}

// Written out separately because the elements of std::vector<bool> are proxies that cannot bind to
// the bool& of the scalar overload.
void vellumcrest_serializer::bufferize(std::vector<bool>& values)
{
    if (writing_) {
        write_count(values.size());
        for (bool value : values) {
            const std::uint8_t byte = value ? 1 : 0;
            buffer_->append(&byte, 1);
        }
        return;
    }
    const std::uint32_t count = read_array_count();
    // One byte per element, so a single advance covers the whole array.
    const std::uint8_t* bytes = buffer_->advance_position(count);
    values.resize(count);
    for (std::uint32_t i = 0; i < count; ++i)
        values[i] = bytes[i] == 1;
}

void vellumcrest_serializer::bufferize(std::vector<std::int32_t>& values)
{
    bufferize_element_array(values);
}

void vellumcrest_serializer::bufferize(std::vector<std::uint32_t>& values)
{
    bufferize_element_array(values);
}

void vellumcrest_serializer::bufferize(std::vector<std::int64_t>& values)
{
    bufferize_element_array(values);
}

void vellumcrest_serializer::bufferize(std::vector<std::uint64_t>& values)
{
    bufferize_element_array(values);
}

void vellumcrest_serializer::bufferize_raw64(std::vector<std::uint64_t>& values)
{
    if (writing_) {
        write_count(values.size());
        for (auto& value : values)
            bufferize_raw64(value);
        return;
    }
    // This count is checked for one byte per element only, but each takes eight here: 100 elements
    // need 800 bytes, so a second check comes before the resize.
    const std::uint32_t count = read_array_count();
    buffer_->require_remaining(count * 8); // count <= 0x800000, so no overflow
    values.resize(count);
    for (auto& value : values)
        bufferize_raw64(value);
}

// --- objects ----------------------------------------------------------------

bool vellumcrest_serializer::version_accepted(const vellumcrest_serialized_object& object,
                                              std::uint32_t version)
{
    // With a current version of 5 and a minimum of 3, versions 3 to 5 pass while 2 and 6 are
    // refused. Zero is refused even if a class gives 0 as its minimum.
    return version != 0 && version <= object.get_class_version() &&
           version >= object.get_minimum_class_version();
}

void vellumcrest_serializer::write_object_header(const vellumcrest_serialized_object& object,
                                                 const char* function)
{
    const std::uint32_t tag = object.get_class_tag();
    const std::uint32_t version = object.get_class_version();
    // Readers take a zero tag or version as invalid, so a class that reports one is stopped before
    // anything is written. The function argument makes the report name the caller.
    if (tag == 0 || version == 0)
        FatalError(__FILE__, function, __LINE__);
    write_varint32(tag);
    write_varint32(version);
}

void vellumcrest_serializer::bufferize(vellumcrest_serialized_object& object)
{
    if (writing_) {
        write_object_header(object, "vellumcrest_serializer::bufferize");
        object.bufferize(*this);
        return;
    }
    // Taken on reading only; when writing, the program's own objects set the depth.
    nesting_guard guard(*this);
    const std::uint32_t tag = read_varint32();
    if (tag == 0 || tag != object.get_class_tag())
        fail("vellumcrest_serializer::bufferize: invalid class tag x");
    const std::uint32_t version = read_varint32();
    if (!version_accepted(object, version))
        fail(kInvalidClassVersion);
    // Set before the fields are read, so that the object can follow the layout of an older
    // version.
    object.version = version;
    try {
        object.bufferize(*this);
    } catch (const vellumcrest_serialization_exception&) {
        // Each enclosing object adds this line as the exception passes through, so the log shows
        // the cause first and the nesting after it.
        LogMessage(kInvalidObject);
        throw;
    }
}

// Reads into an object that the caller has already created, so owned must not be null. A refused
// version or a serialization failure in the fields resets the pointer, so no half-read object
// stays behind; a wrong tag leaves it in place.
void vellumcrest_serializer::read_owned_object(std::unique_ptr<vellumcrest_serialized_object>& owned)
{
    nesting_guard guard(*this);
    const std::uint32_t tag = read_varint32();
    if (tag == 0 || tag != owned->get_class_tag())
        fail("vellumcrest_serializer::bufferize: invalid class tag y"); // the owner destroys the object
    const std::uint32_t version = read_varint32();
    if (!version_accepted(*owned, version)) {
        owned.reset();
        fail(kInvalidClassVersion);
    }
    owned->version = version;
    try {
        owned->bufferize(*this);
    } catch (const vellumcrest_serialization_exception&) {
        owned.reset();
        LogMessage(kInvalidObject);
        throw;
    }
}

// Writes the count, the indices of the empty entries, one header for the whole list and then the
// bodies of the present entries. For {A, null, B} this gives 3, the index array {1}, tag, version,
// A, B. As one header speaks for all, the elements must share their class and version.
void vellumcrest_serializer::write_owned_array(const owned_array_access& array)
{
    const std::size_t count = array.size();
    write_count(count);
    if (count == 0)
        return;
    std::vector<std::uint32_t> null_positions;
    const vellumcrest_serialized_object* last_present = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        if (const auto* element = array.get(i))
            last_present = element;
        else
            null_positions.push_back(static_cast<std::uint32_t>(i));
    }
    bufferize(null_positions);
    // With no element present there is no header either; read_owned_entries expects this when the
    // indices cover the whole list.
    if (!last_present)
        return;
    write_object_header(*last_present, "vellumcrest_serializer::bufferize");
    for (std::size_t i = 0; i < count; ++i)
        if (auto* element = array.get(i))
            element->bufferize(*this);
}

void vellumcrest_serializer::read_owned_entries(owned_array_access& array, std::uint32_t count,
                                                bool& class_refused)
{
    // The index array names the empty entries: the list is sized, every entry
    // taken as present, then the named ones cleared, so neither the order of
    // the indices nor a repeated one means anything; an index outside the list
    // does.
    std::vector<std::uint32_t> null_positions;
    bufferize(null_positions);
    // Sorting makes back() the largest index and lets the loop below match the indices in one
    // pass. Dropping repeats makes the size the true number of empty entries: for a count of 3,
    // {2, 0, 2} becomes {0, 2}, which leaves one element to read.
    std::sort(null_positions.begin(), null_positions.end());
    null_positions.erase(std::unique(null_positions.begin(), null_positions.end()), null_positions.end());
    if (!null_positions.empty() && null_positions.back() >= count)
        fail(kInvalidNullPosition);

    // One level for the whole list, since its elements are siblings and not nested in each other.
    nesting_guard nesting(*this);
    std::unique_ptr<vellumcrest_serialized_object> first;
    std::uint32_t version = 0;
    if (null_positions.size() < count) {
        // Created before the header is read, because its class decides which tag and versions are
        // accepted; it then serves as the first element.
        first = array.create();
        const std::uint32_t tag = read_varint32();
        if (tag == 0 || tag != first->get_class_tag()) {
            class_refused = true;
            fail("vellumcrest_serializer::bufferize: invalid class tag z");
        }
        version = read_varint32();
        if (!version_accepted(*first, version)) {
            class_refused = true;
            fail(kInvalidClassVersion);
        }
    }
    // The array grows as elements arrive, so a large count costs memory only
    // as far as the input really carries elements.
    array.reserve(std::min<std::size_t>(count, buffer_->remaining() + null_positions.size() + 1));
    std::size_t next_null = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (next_null < null_positions.size() && null_positions[next_null] == i) {
            ++next_null;
            array.append_null();
            continue;
        }
        // Moving from first leaves it null, so later present entries get a new object.
        std::unique_ptr<vellumcrest_serialized_object> element = first ? std::move(first) : array.create();
        element->version = version;
        element->bufferize(*this);
        // Appended only once fully read, so an element that fails never enters the array.
        array.append(std::move(element));
    }
}

// Replaces the content of the array. The guard's destructor clears it on every exit that has not
// set done, including exceptions of other types than the one caught below.
void vellumcrest_serializer::read_owned_array(owned_array_access& array)
{
    // Whatever goes wrong, the array is left empty rather than half filled.
    struct empty_on_failure
    {
        owned_array_access& array;
        bool done = false;
        ~empty_on_failure()
        {
            if (!done)
                array.clear();
        }
    } guard{array};

    array.clear();
    const std::uint32_t count = read_varint32();
    // Refused before the try block, so this failure does not also log the list as an invalid
    // object.
    if (count > kMaxOwnedObjects)
        fail(kFailedSanityCheck);
    if (count == 0) {
        guard.done = true;
        return;
    }
    // Past the count, a failure names the list as the invalid object, except
    // for a class tag or version the list's class does not accept: their own
    // line says it all.
    bool class_refused = false;
    try {
        read_owned_entries(array, count, class_refused);
    } catch (const vellumcrest_serialization_exception&) {
        if (!class_refused)
            LogMessage(kInvalidObject);
        throw;
    }
    guard.done = true;
}

// Reads an object whose class is known only from its tag, which the builder turns into an empty
// object. out is emptied first and filled again only by a complete read, so after a serialization
// failure it is null.
void vellumcrest_serializer::dynamic_debufferize(std::unique_ptr<vellumcrest_serialized_object>& out)
{
    if (writing_)
        VC_FATAL("vellumcrest_serializer::dynamic_debufferize");
    out.reset();
    nesting_guard guard(*this);
    const std::uint32_t tag = read_varint32();
    if (tag == 0)
        fail("vellumcrest_serializer::dynamic_debufferize: invalid class tag");
    const std::uint32_t version = read_varint32();
    if (version == 0)
        fail("vellumcrest_serializer::dynamic_debufferize: invalid class version");
    if (!builder_)
        VC_FATAL("vellumcrest_serializer::dynamic_debufferize");
    try {
        // Inside the try block, so an unknown tag thrown by the builder is also logged as an
        // invalid object.
        out = builder_(tag);
        if (!out) // a builder that made nothing: the catch below logs the line
            throw vellumcrest_serialization_exception(kDynamicInvalidObject);
        if (!version_accepted(*out, version))
            fail("vellumcrest_serializer::dynamic_debufferize: invalid class version");
        // The builder's object starts without the version of the data, so it is set once accepted
        // and before the fields are read.
        out->version = version;
        out->bufferize(*this);
    } catch (const vellumcrest_serialization_exception&) {
        out.reset();
        LogMessage(kDynamicInvalidObject);
        throw;
    }
}

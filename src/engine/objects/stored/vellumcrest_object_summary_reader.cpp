// Stepping through a stored object's record without building the object.
// Every reader below mirrors one class's bufferize (with the serializer's
// coding of its fields); a change to one of those layouts changes its reader
// here too, which the tests comparing both reads over many records catch.
#include "engine/objects/stored/vellumcrest_object_summary_reader.h"

#include "engine/crypto/keys/vellumcrest_digital_signature.h"
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/crypto/manager/vellumcrest_crypto_manager_shared_key.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "engine/foundation/utilities/vellumcrest_adler32.h"
#include "engine/foundation/utilities/vellumcrest_little_endian.h"
#include "engine/objects/audits/vellumcrest_audit_action.h"
#include "engine/objects/audits/vellumcrest_object_audit.h"
#include "engine/objects/audits/vellumcrest_object_unique_id.h"
#include "engine/objects/keys/vellumcrest_object_key.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/sharing/vellumcrest_object_share_list_change.h"
#include "engine/objects/sharing/vellumcrest_object_share_list_entry.h"
#include "engine/objects/snapshots/vellumcrest_object_summary.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/versions/vellumcrest_object_version.h"

#include <bit>
#include <string>

namespace {

using action = vellumcrest_audit_action;
using serializer = vellumcrest_serializer;

constexpr std::uint8_t kEnvelopeTag = 0x01;
constexpr std::uint8_t kStringTag = 0x01;

// Thrown inside the reader only; read turns it into a refusal.
struct malformed
{
    const char* reason;
};

bool is(std::uint32_t action_code, action wanted)
{
    return action_code == static_cast<std::uint32_t>(wanted);
}

} // namespace

// The serializer's reading side over one record, with nothing kept.
class vellumcrest_object_summary_reader::cursor
{
public:
    cursor(const std::uint8_t* data, std::uint32_t size) : next_(data), end_(data + size) {}

    std::uint32_t remaining() const { return static_cast<std::uint32_t>(end_ - next_); }
    const std::uint8_t* position() const { return next_; }

    const std::uint8_t* take(std::uint32_t n)
    {
        if (n > remaining())
            throw malformed{"buffer underflow"};
        const std::uint8_t* taken = next_;
        next_ += n;
        return taken;
    }
    void require(std::uint32_t n) const
    {
        if (n > remaining())
            throw malformed{"buffer underflow"};
    }

    std::uint8_t byte() { return *take(1); }
    bool boolean() { return byte() == 1; }
    std::uint64_t raw64() { return vc::load_le64(take(8)); }
    double real() { return std::bit_cast<double>(raw64()); }

    // At most five bytes; bits beyond the 32nd fall away, as the serializer's.
    // Most numbers of a record (class tags, versions, lengths) fit one byte.
    std::uint32_t varint32()
    {
        if (next_ != end_ && *next_ < 0x80)
            return *next_++;
        return long_varint32();
    }
    std::uint32_t long_varint32()
    {
        std::uint32_t value = 0;
        for (int shift = 0; shift <= 28; shift += 7) {
            const std::uint8_t b = byte();
            value |= static_cast<std::uint32_t>(b & 0x7F) << shift;
            if (!(b & 0x80))
                return value;
        }
        throw malformed{"malformed number"};
    }
    std::uint64_t varint64()
    {
        std::uint64_t value = 0;
        for (int shift = 0; shift <= 63; shift += 7) {
            const std::uint8_t b = byte();
            value |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80))
                return value;
        }
        throw malformed{"malformed number"};
    }

    std::string_view text()
    {
        if (byte() != kStringTag)
            throw malformed{"unexpected string tag"};
        const std::uint32_t length = varint32();
        if (length > serializer::kMaxPlainLength)
            throw malformed{"failed sanity check"};
        const auto* bytes = reinterpret_cast<const char*>(take(length));
        return {bytes, length};
    }

    // An embedded object's class tag and version, as the class accepts them.
    template <class T> void header()
    {
        const std::uint32_t tag = varint32();
        if (tag == 0 || tag != T::kClassTag)
            throw malformed{"invalid class tag"};
        accept_version<T>(varint32());
    }
    template <class T> static void accept_version(std::uint32_t version)
    {
        // Asked of a prototype once per class: every record has dozens of
        // embedded objects.
        static const version_range accepted = [] {
            const T prototype;
            return version_range{prototype.get_minimum_class_version(), prototype.get_class_version()};
        }();
        if (version == 0 || version > accepted.newest || version < accepted.oldest)
            throw malformed{"invalid class version"};
    }

    // An array of owned objects of one class. Every array of a stored object
    // refuses a missing element, so any listed empty entry refuses the record.
    template <class T, class Element> void owned_array(Element&& element)
    {
        const std::uint32_t count = varint32();
        if (count > serializer::kMaxOwnedObjects)
            throw malformed{"failed sanity check"};
        if (count == 0)
            return;
        if (varint32() != 0)
            throw malformed{"missing element"};
        header<T>();
        for (std::uint32_t i = 0; i < count; ++i)
            element(*this);
    }

    void clear_buffer()
    {
        header<ClearBuffer>();
        const std::uint32_t size = varint32();
        require(size);
        if (varint32() != size)
            throw malformed{"invalid size"};
        take(size);
    }

    void share_list_entry()
    {
        text();
        varint32();
    }

    void digital_signature()
    {
        header<vellumcrest_digital_signature>();
        boolean();  // is set
        text();     // signer user name
        text();     // signer office name
        varint32(); // key index
        varint32(); // kind
        raw64();    // time
        clear_buffer();
        varint32(); // cached key index
        clear_buffer();
    }

private:
    struct version_range
    {
        std::uint32_t oldest;
        std::uint32_t newest;
    };

    const std::uint8_t* next_;
    const std::uint8_t* end_;
};

vc::Status vellumcrest_object_summary_reader::read(const std::uint8_t* data, std::uint32_t size)
{
    audits_.clear();
    versions_.clear();
    try {
        cursor in(data, size);
        if (in.byte() != kEnvelopeTag)
            throw malformed{"invalid serialization tag"};
        const auto stored = static_cast<std::uint32_t>(vc::load_le32(in.take(4)));
        if (vc::adler32(1, in.position(), in.remaining()) != stored)
            throw malformed{"invalid checksum"};
        const std::uint32_t tag = in.varint32();
        if (tag == 0)
            throw malformed{"invalid class tag"};
        const std::uint32_t version = in.varint32();
        if (version == 0)
            throw malformed{"invalid class version"};
        // A record of another class, whether or not it reads, is no object.
        if (tag != vellumcrest_object::kClassTag)
            throw malformed{"invalid object type"};
        cursor::accept_version<vellumcrest_object>(version);
        read_object(in);
    } catch (const malformed& refused) {
        audits_.clear();
        versions_.clear();
        return vc::Status::refused(std::string("vellumcrest_object_summary_reader::read: ") + refused.reason);
    }
    return vc::Status::ok();
}

// vellumcrest_object::bufferize and the classes it embeds, in their order.
void vellumcrest_object_summary_reader::read_object(cursor& in)
{
    object_type_ = in.varint32();
    object_id_ = in.varint64();
    timestamp_ = in.varint64();
    in.header<vellumcrest_object_unique_id>();
    in.boolean(); // null
    in.clear_buffer();
    lock_token_ = in.varint64();

    in.header<vellumcrest_object_share_list>();
    in.varint32(); // share list timestamp
    in.owned_array<vellumcrest_object_share_list_entry>([](cursor& c) { c.share_list_entry(); });
    in.digital_signature();
    in.varint32(); // next audit sequence

    in.owned_array<vellumcrest_object_audit>([this](cursor& c) {
        audit_entry& audit = audits_.emplace_back();
        audit.user_name = c.text();
        audit.action_code = c.varint32();
        audit.time = static_cast<std::int64_t>(c.raw64());
        audit.version_id = static_cast<std::int32_t>(c.varint32());
        c.varint32(); // sequence number
        c.header<vellumcrest_object_share_list_change>();
        c.owned_array<vellumcrest_object_share_list_entry>([](cursor& e) { e.share_list_entry(); });
        c.owned_array<vellumcrest_object_share_list_entry>([](cursor& e) { e.share_list_entry(); });
        c.digital_signature();
    });
    in.owned_array<vellumcrest_object_key>([](cursor& c) {
        c.text();     // sharer
        c.text();     // recipient
        c.varint32(); // recipient key index
        c.varint32(); // sharer key index
        c.header<vellumcrest_crypto_manager::shared_key>();
        c.clear_buffer();
        c.clear_buffer();
    });
    in.clear_buffer(); // local object key
    in.varint32();     // local key index
    in.clear_buffer(); // encrypted header
    in.clear_buffer(); // encrypted metadata
    in.clear_buffer(); // header key
    in.digital_signature();
    in.varint32(); // next version id

    in.owned_array<vellumcrest_object_version>([this](cursor& c) {
        version_entry& version = versions_.emplace_back();
        c.varint32(); // metadata type
        version.version_id = c.varint32();
        c.varint32(); // parent version id
        for (int buffer = 0; buffer < 6; ++buffer)
            c.clear_buffer(); // metadata, its key, two checks, datastream key and iv
        c.varint64();         // datastream offset
        version.datastream_size = static_cast<std::int64_t>(c.varint64());
        version.synchronized_datastream_size = static_cast<std::int64_t>(c.varint64());
        version.create_time = c.real();
        version.complete = c.boolean();
        c.digital_signature();
        c.digital_signature();
    });
}

vc::Status vellumcrest_object_summary_reader::summarise(const char* function,
                                                        vellumcrest_object_summary& out) const
{
    vellumcrest_object_summary summary;
    summary.object_id = static_cast<std::int64_t>(object_id_);
    summary.stored = true;
    summary.object_type = object_type_;
    summary.timestamp = timestamp_;

    // The lock: the newest Lock, unless an Unlock or Override Lock came after.
    for (auto audit = audits_.rbegin(); audit != audits_.rend(); ++audit) {
        if (is(audit->action_code, action::unlock) || is(audit->action_code, action::override_lock))
            break;
        if (is(audit->action_code, action::lock)) {
            summary.is_locked = true;
            summary.lock_user_name.assign(audit->user_name);
            summary.lock_time = audit->time;
            break;
        }
    }
    summary.is_locked_locally = summary.is_locked && lock_token_ != 0;
    summary.is_locked_remotely = summary.is_locked && lock_token_ == 0;

    if (!versions_.empty()) {
        const version_entry& newest = versions_.back();
        summary.current_version_id = newest.version_id;
        summary.has_incomplete_version = !newest.complete;
        summary.current_version_time = newest.create_time;
    }
    bool found_complete = false;
    bool found_synchronized = false;
    std::uint64_t held = 0;
    for (auto version = versions_.rbegin(); version != versions_.rend(); ++version) {
        const auto size = static_cast<std::uint64_t>(version->datastream_size);
        const auto synchronized = static_cast<std::uint64_t>(version->synchronized_datastream_size);
        if (version->complete && !found_complete) {
            found_complete = true;
            summary.last_complete_version_id = version->version_id;
            const auto id = static_cast<std::int32_t>(version->version_id);
            const audit_entry* created = nullptr;
            for (auto audit = audits_.rbegin(); audit != audits_.rend() && created == nullptr; ++audit)
                if (is(audit->action_code, action::create_version) && audit->version_id == id)
                    created = &*audit;
            if (created == nullptr)
                return vc::refuse(function,
                                  "missing audit: version " + std::to_string(id) + " was never created");
            summary.last_complete_version_creator_name.assign(created->user_name);
            summary.last_complete_version_create_time = created->time;
        }
        // A version still being uploaded is neither downloaded nor to be
        // downloaded (see the snapshot's version summary).
        if (version->complete && synchronized == size && !found_synchronized) {
            found_synchronized = true;
            summary.last_synchronized_version_id = version->version_id;
        }
        if (version->complete && synchronized != size) {
            summary.is_unsynchronized = true;
            summary.unsynchronized_versions_size += size - synchronized;
        }
        summary.versions_size += size;
        held += synchronized;
    }
    summary.transfer_fraction = summary.versions_size == 0
                                    ? 0.0
                                    : static_cast<double>(held) / static_cast<double>(summary.versions_size);
    out = std::move(summary);
    return vc::Status::ok();
}

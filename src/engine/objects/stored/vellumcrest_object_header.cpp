// The object key as the local database keeps it, and the header and metadata
// encrypted under a header key wrapped under the object key.
#include "engine/objects/stored/vellumcrest_object.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/objects/users/vellumcrest_user.h"

#include <span>
#include <string>

namespace {

// Shared by the helpers below and by read_header_parts, whose refusals therefore also carry this
// name.
constexpr const char* kGetHeaderAndMetadata = "vellumcrest_object::get_header_and_metadata";

// Reads one decrypted part as the class tag.
vc::Status read_opened_part(const ClearBuffer& serialized, vellumcrest_object_builder builder,
                            std::uint32_t class_tag, const char* part,
                            std::unique_ptr<vellumcrest_serialized_object>& out)
{
    // Decryption has already succeeded at this point, so a refusal here means the plain bytes do
    // not form an object of the expected class.
    if (!try_serialize_object_from_array(serialized.GetSize(), serialized.GetData(), builder, class_tag, out))
        return vc::refuse(kGetHeaderAndMetadata, std::string(part) + " does not read");
    return vc::Status::ok();
}

// Decrypts one part under the header key and reads it as the class tag.
vc::Status read_part(vellumcrest_crypto_manager& crypto, const vellumcrest_object::symmetric_key& header_key,
                     const ClearBuffer& encrypted, vellumcrest_object_builder builder,
                     std::uint32_t class_tag, const char* part,
                     std::unique_ptr<vellumcrest_serialized_object>& out)
{
    ClearBuffer serialized;
    // Kept apart from the reading step so that the message tells a part that does not decrypt from
    // one that decrypts but does not parse.
    if (!crypto.decrypt_buffer_with_symmetric_key(encrypted, header_key, serialized))
        return vc::refuse(kGetHeaderAndMetadata, std::string(part) + " does not open");
    return read_opened_part(serialized, builder, class_tag, part, out);
}

} // namespace

// The object key is kept encrypted under one of the user's local database keys, chosen by
// local_key_index_. The memo is optional; with one, a key found there saves fetching the local key
// and decrypting.
vc::Status vellumcrest_object::unwrap_local_object_key(vellumcrest_crypto_manager& crypto,
                                                       vellumcrest_user& current_user,
                                                       symmetric_key& object_key,
                                                       vellumcrest_object_key_memo* memo) const
{
    static constexpr const char* kFunction = "vellumcrest_object::unwrap_local_object_key";
    if (local_object_key_.GetSize() == 0)
        return vc::refuse(kFunction, "no local object key");
    // Must come before the index is used, both for the memo lookup and for fetching the local
    // database key.
    if (!current_user.is_valid_key_index(local_key_index_))
        return vc::refuse(kFunction, "invalid key index");
    if (memo != nullptr) {
        // The lookup is given the user name, the key index and the wrapped key, the same three
        // values that keep receives below, so a hit depends on more than the user alone.
        if (const symmetric_key* kept =
                memo->find(crypto, current_user.get_username(), local_key_index_, local_object_key_)) {
            // Copied out at once, so the caller's key does not depend on how long the memo holds
            // its entry.
            object_key = *kept;
            return vc::Status::ok();
        }
    }
    const symmetric_key& local_key = current_user.get_local_database_symmetric_key(crypto, local_key_index_);
    if (!crypto.decrypt_symmetric_key_with_symmetric_key(local_object_key_, local_key, object_key))
        return vc::refuse(kFunction, "invalid local object key");
    // Reached only after a successful decryption, so a failed unwrap stores nothing.
    if (memo != nullptr)
        memo->keep(crypto, current_user.get_username(), local_key_index_, local_object_key_, object_key);
    return vc::Status::ok();
}

// Each call makes a new header key and replaces the wrapped one. Both parts are therefore
// required: one left encrypted under the former key could no longer be opened with the stored
// header key.
void vellumcrest_object::set_header_metadata(vellumcrest_crypto_manager& crypto,
                                             const symmetric_key& object_key,
                                             vellumcrest_serialized_object* header,
                                             vellumcrest_serialized_object* metadata)
{
    if (header == nullptr || metadata == nullptr)
        VC_FATAL("vellumcrest_object::set_header_metadata");
    symmetric_key new_header_key;
    crypto.make_symmetric_key(object_key, new_header_key);
    crypto.encrypt_symmetric_key_with_symmetric_key(object_key, new_header_key, header_key_);
    // One buffer serves both parts in turn, so the header must be encrypted before the metadata is
    // serialized into it.
    ClearBuffer serialized;
    serialize_object_to_array(header, serialized);
    crypto.encrypt_buffer_with_symmetric_key(serialized, new_header_key, encrypted_header_);
    serialize_object_to_array(metadata, serialized);
    crypto.encrypt_buffer_with_symmetric_key(serialized, new_header_key, encrypted_metadata_);
}

// Gives the caller all requested parts or none: if the header reads but the metadata does not, the
// call is refused and both outputs are null. Use read_header_parts where one readable part is
// still of use.
vc::Status vellumcrest_object::get_header_and_metadata(
    vellumcrest_crypto_manager& crypto, const symmetric_key& object_key, bool want_header, bool want_metadata,
    vellumcrest_object_builder builder, std::uint32_t header_class, std::uint32_t metadata_class,
    std::unique_ptr<vellumcrest_serialized_object>& header,
    std::unique_ptr<vellumcrest_serialized_object>& metadata, std::uint32_t* size) const
{
    header.reset();
    metadata.reset();
    // Counts both encrypted parts whichever are wanted: 200 and 50 bytes give 250 even for the
    // header alone. It is set before anything is decrypted, so it also holds after a refusal.
    if (size != nullptr)
        *size = encrypted_header_.GetSize() + encrypted_metadata_.GetSize();
    // Unwrapped even when neither part is wanted, so a wrong object key is refused in that case
    // too.
    symmetric_key unwrapped_header_key;
    if (!crypto.decrypt_symmetric_key_with_symmetric_key(header_key_, object_key, unwrapped_header_key))
        return vc::refuse(kGetHeaderAndMetadata, "invalid header key");
    // Results wait in locals until every requested part has been read, which keeps a half-filled
    // answer from reaching the caller.
    std::unique_ptr<vellumcrest_serialized_object> read_header;
    std::unique_ptr<vellumcrest_serialized_object> read_metadata;
    if (want_header) {
        if (vc::Status status = read_part(crypto, unwrapped_header_key, encrypted_header_, builder,
                                          header_class, "header", read_header);
            !status)
            return status;
    }
    if (want_metadata) {
        if (vc::Status status = read_part(crypto, unwrapped_header_key, encrypted_metadata_, builder,
                                          metadata_class, "metadata", read_metadata);
            !status)
            return status;
    }
    header = std::move(read_header);
    metadata = std::move(read_metadata);
    return vc::Status::ok();
}

// A null pointer means that the part is not wanted. Success means only that the header key opened;
// a part that failed by itself is left null, so callers must test each one they asked for.
vc::Status
vellumcrest_object::read_header_parts(vellumcrest_crypto_manager& crypto, const symmetric_key& object_key,
                                      vellumcrest_object_builder builder, std::uint32_t header_class,
                                      std::uint32_t metadata_class,
                                      std::unique_ptr<vellumcrest_serialized_object>* header,
                                      std::unique_ptr<vellumcrest_serialized_object>* metadata) const
{
    if (header != nullptr)
        header->reset();
    if (metadata != nullptr)
        metadata->reset();
    // Both parts open under the one header key, unwrapped for this call only.
    ClearBuffer serialized_header;
    // The packages below point at these buffers, so they must outlive both the decryption and the
    // reading.
    ClearBuffer serialized_metadata;
    vellumcrest_crypto_manager::package_to_open parts[2];
    // Wanted parts are packed from the front: with metadata alone it takes parts[0] and the span
    // has length 1.
    std::size_t count = 0;
    if (header != nullptr)
        parts[count++] = {&encrypted_header_, &serialized_header, {}};
    if (metadata != nullptr)
        parts[count++] = {&encrypted_metadata_, &serialized_metadata, {}};
    // A failure of the call itself concerns the header key and ends everything, while the outcome
    // of each part is in its own status.
    if (!crypto.indirect_decrypt_buffers_with_symmetric_key(object_key, header_key_, std::span(parts, count)))
        return vc::refuse(kGetHeaderAndMetadata, "invalid header key");
    // A refusal here is logged and answered by the null part.
    const auto read = [&](const vellumcrest_crypto_manager::package_to_open& opened, std::uint32_t class_tag,
                          const char* part, std::unique_ptr<vellumcrest_serialized_object>& out) {
        // The status is dropped on purpose, so a bad header does not stop the metadata from being
        // read.
        if (!opened.status)
            static_cast<void>(vc::refuse(kGetHeaderAndMetadata, std::string(part) + " does not open"));
        else
            static_cast<void>(read_opened_part(*opened.plain, builder, class_tag, part, out));
    };
    // Walks the packages in the order they were filled, header first; the two sequences of tests
    // must stay alike or a part would be read as the wrong class.
    std::size_t next = 0;
    if (header != nullptr)
        read(parts[next++], header_class, "header", *header);
    if (metadata != nullptr)
        read(parts[next++], metadata_class, "metadata", *metadata);
    return vc::Status::ok();
}

// Joins the two steps: the object key is unwrapped with the user's local key, without a memo, and
// then opens the header alone. The metadata class is passed as 0 because it is not looked at when
// metadata is not wanted.
vc::Status vellumcrest_object::get_header(vellumcrest_crypto_manager& crypto, vellumcrest_user& current_user,
                                          vellumcrest_object_builder builder, std::uint32_t header_class,
                                          std::unique_ptr<vellumcrest_serialized_object>& header) const
{
    // Needed here as well, since a failed unwrap returns before get_header_and_metadata would
    // clear the output.
    header.reset();
    symmetric_key object_key;
    if (vc::Status status = unwrap_local_object_key(crypto, current_user, object_key); !status)
        return status;
    // Only fills the reference parameter; it stays null.
    std::unique_ptr<vellumcrest_serialized_object> no_metadata;
    return get_header_and_metadata(crypto, object_key, true, false, builder, header_class, 0, header,
                                   no_metadata, nullptr);
}

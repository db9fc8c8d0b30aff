/*
 * Supplies the compression, encryption and metadata steps that the AES streams share. On the
 * writing side StreamEncryptor runs in a fixed order: start, encrypt for each chunk with pad
 * before the last one, then finish, which closes the HMAC and packs it with the pad count into the
 * metadata block. parse_metadata takes that block apart again for the reader. ZlibStream owns one
 * zlib state that either deflates or inflates.
 */
#include "engine/storage/streams/vellumcrest_data_streams_aes_common.h"

#include "engine/foundation/memory/vellumcrest_zlib_memory.h"
#include "platform/vc_secure_memory.h"

#include <cstring>

namespace vc::aes_streams {

bool ZlibStream::begin_deflate()
{
    end();
    stream_ = z_stream{};
    // The allocator hooks must be in place before the init call, which already allocates through
    // them. active_ is set only after success, so end() never hands zlib a state that was not
    // initialized.
    UseWipingZlibMemory(stream_);
    if (deflateInit2(&stream_, kCompressionLevel, Z_DEFLATED, kWindowBits, kMemoryLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    active_ = true;
    deflating_ = true;
    return true;
}

bool ZlibStream::begin_inflate()
{
    end();
    stream_ = z_stream{};
    UseWipingZlibMemory(stream_);
    if (inflateInit2(&stream_, kWindowBits) != Z_OK)
        return false;
    active_ = true;
    deflating_ = false;
    return true;
}

void ZlibStream::end()
{
    if (active_) {
        if (deflating_)
            deflateEnd(&stream_);
        else
            inflateEnd(&stream_);
        active_ = false;
    }
    // Wiped last, since the zlib end calls still need the pointers inside stream_.
    vc::platform::secure_zero(&stream_, sizeof stream_);
}

vc::platform::SecureBytes build_metadata(manager& crypto, const symmetric_ref& key, const ClearBuffer& hmac,
                                         std::uint8_t pad_count, const std::uint8_t* content_metadata,
                                         std::uint32_t content_metadata_size)
{
    ClearBuffer plain;
    plain.SetSize(1 + content_metadata_size);
    plain[0] = pad_count;
    // Content without metadata may come as a null pointer with size 0, which memcpy must not
    // receive.
    if (content_metadata_size > 0)
        std::memcpy(plain.GetData() + 1, content_metadata, content_metadata_size);
    ClearBuffer package;
    crypto.wrap_package(key, true, true, 0, plain.GetData(), plain.GetSize(), package);
    // Layout: type, version, HMAC, package. With a 32-byte HMAC the package starts at offset 34,
    // where parse_metadata looks for it.
    vc::platform::SecureBytes block(2 + hmac.GetSize() + package.GetSize());
    block.data()[0] = 0; // type
    block.data()[1] = 0; // version
    std::memcpy(block.data() + 2, hmac.GetData(), hmac.GetSize());
    std::memcpy(block.data() + 2 + hmac.GetSize(), package.GetData(), package.GetSize());
    return block;
}

void StreamEncryptor::start()
{
    pad_count_ = 0;
    crypto_->initialize_aes_encrypt(key_, iv_, aes_);
    crypto_->initialize_hmac(key_, hmac_);
}

// The buffer needs up to 15 bytes of room after length: 20 bytes get 12 of pad and become 32,
// while 32 get none. Each call overwrites pad_count_, and finish records only the latest value.
std::uint32_t StreamEncryptor::pad(std::uint8_t* data, std::uint32_t length)
{
    pad_count_ = static_cast<std::uint8_t>(pad_count_for(length));
    if (pad_count_ > 0)
        crypto_->make_pseudorandom_bytes(pad_count_, false, data + length);
    return length + pad_count_;
}

void StreamEncryptor::encrypt(std::uint8_t* data, std::uint32_t length)
{
    // Encrypts in place first, so the HMAC covers the encrypted bytes, pad included.
    crypto_->encrypt_aes_chunk(aes_, data, length, data);
    crypto_->hmac_chunk(hmac_, data, length);
}

vc::platform::SecureBytes StreamEncryptor::finish(const std::uint8_t* content_metadata,
                                                  std::uint32_t content_metadata_size)
{
    crypto_->finalize_hmac(hmac_, hmac_value_);
    return build_metadata(*crypto_, key_, hmac_value_, pad_count_, content_metadata, content_metadata_size);
}

void StreamEncryptor::end_states()
{
    aes_.reset();
    hmac_.reset();
}

void StreamEncryptor::release()
{
    end_states();
    key_.reset();
    iv_.Empty();
    hmac_value_.Empty();
}

// Checks run from the outside in, and each refusal names its reason. A refusal after the HMAC is
// copied leaves out partly filled, so out is meaningful only on ok. The HMAC is just extracted
// here, not compared.
vc::Status parse_metadata(manager& crypto, const symmetric_ref& key, const std::uint8_t* metadata,
                          std::size_t size, ParsedMetadata& out)
{
    using vc::Status;
    const std::uint32_t h = crypto.get_expected_hmac_digest_size(key);
    if (metadata == nullptr || size < h + 2)
        return Status::refused("invalid metadata size");
    if (metadata[0] != 0)
        return Status::refused("invalid metadata type");
    if (metadata[1] != 0)
        return Status::refused("invalid metadata version");
    // Exactly h + 2 bytes would leave no package, and a size above 32 bits would be cut short by
    // the cast below.
    if (size == h + 2 || size > 0xFFFFFFFFu)
        return Status::refused("invalid metadata size");
    out.expected_hmac.Set(h, metadata + 2);
    ClearBuffer plain;
    if (!crypto.unwrap_package(key, 0, metadata + 2 + h, static_cast<std::uint32_t>(size - 2 - h), plain))
        return Status::refused("invalid metadata package");
    if (plain.GetSize() < 1)
        return Status::refused("illegal unwrapped metadata size");
    if (plain[0] >= kBlockSize)
        return Status::refused("illegal pad size");
    out.pad_count = plain[0];
    out.content_metadata = vc::platform::SecureBytes(plain.GetData() + 1, plain.GetSize() - 1);
    return Status::ok();
}

} // namespace vc::aes_streams

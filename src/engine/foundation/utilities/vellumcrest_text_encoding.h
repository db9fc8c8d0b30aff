#pragma once
// Text encoders of the engine: percent-encoding for mail links and Base64 for
// proxy credentials.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Letters and digits stay; every other byte becomes "%xx" in lower-case hex.
std::string UrlEncode(std::string_view text);

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks). Both
// buffers grow in whole 4096-byte steps, are zeroed before every use (they may
// hold credentials) and again when released; the encoded text is always
// zero-terminated.
class Base64Coder
{
public:
    Base64Coder() = default;
    virtual ~Base64Coder();
    Base64Coder(const Base64Coder&) = delete;
    Base64Coder& operator=(const Base64Coder&) = delete;

    virtual void Encode(const char* text);
    virtual void Encode(const std::uint8_t* bytes, std::size_t length);
    // Returns false for text that is not Base64 (a character outside the
    // alphabet, data after padding, a lone trailing character).
    virtual bool Decode(const char* text);
    virtual bool Decode(const std::uint8_t* bytes, std::size_t length);

    virtual const std::uint8_t* GetPlainBuffer() const { return plain_.data; }
    virtual std::size_t GetPlainLength() const { return plain_.length; }
    virtual const char* GetEncodedBuffer() const { return reinterpret_cast<const char*>(encoded_.data); }
    virtual std::size_t GetEncodedLength() const { return encoded_.length; }
    virtual std::size_t GetEncodedCapacity() const { return encoded_.capacity; }
    virtual std::size_t GetPlainCapacity() const { return plain_.capacity; }

protected:
    struct Buffer
    {
        std::uint8_t* data = nullptr;
        std::size_t capacity = 0;
        std::size_t length = 0;
    };

    virtual void PrepareEncodedBuffer(std::size_t size);
    virtual void PreparePlainBuffer(std::size_t size);
    virtual void SetEncodedInput(const std::uint8_t* bytes, std::size_t length);
    virtual void SetPlainInput(const std::uint8_t* bytes, std::size_t length);
    virtual void EncodeQuantum(const std::uint8_t* group, char* out) const;
    virtual void SplitQuantum(const std::uint8_t* group, std::uint8_t* sextets) const;
    virtual void JoinQuantum(const std::uint8_t* sextets, std::uint8_t* group) const;
    virtual bool IsSkippedCharacter(char c) const;

private:
    static void prepare(Buffer& buffer, std::size_t size);
    static void release(Buffer& buffer);

    Buffer plain_;
    Buffer encoded_;
};

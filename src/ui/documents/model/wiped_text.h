#pragma once
// What the document objects hold is another user's data, decrypted: every
// text, list and number of theirs is overwritten with zeros before its memory
// is released, also when a setter replaces it.
//
// WipedText keeps its bytes in a secure block (vc::platform::SecureBytes), so
// destroying or replacing a text zeroes the old bytes through the secure
// release; a copy is a block of its own. The helpers below zero plain values
// in place and carry texts through the serializer, whose own fields are plain
// std::string, without leaving clear copies behind.
#include "platform/vc_secure_bytes.h"
#include "platform/vc_secure_memory.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class vellumcrest_serializer;

class WipedText
{
public:
    WipedText() = default;
    // Implicit, so that texts are given as literals, std::string or views.
    WipedText(std::string_view text) : bytes_(text.data(), text.size()) {}
    WipedText(const char* text) : WipedText(std::string_view(text)) {}
    WipedText(const std::string& text) : WipedText(std::string_view(text)) {}
    WipedText(const WipedText& other) : bytes_(other.bytes_.data(), other.bytes_.size()) {}
    WipedText& operator=(const WipedText& other)
    {
        if (this != &other)
            assign(other.view());
        return *this;
    }
    WipedText(WipedText&&) noexcept = default;
    WipedText& operator=(WipedText&&) noexcept = default;
    ~WipedText() = default;

    std::string_view view() const { return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()}; }
    std::string str() const { return std::string(view()); }
    bool empty() const { return bytes_.empty(); }
    std::size_t size() const { return bytes_.size(); }

    // Replaces the text; the old bytes are zeroed when they are released.
    void assign(std::string_view text) { bytes_ = vc::platform::SecureBytes(text.data(), text.size()); }
    void clear() { bytes_.clear(); }

    friend bool operator==(const WipedText& a, const WipedText& b) { return a.view() == b.view(); }
    friend bool operator==(const WipedText& a, std::string_view b) { return a.view() == b; }

private:
    vc::platform::SecureBytes bytes_;
};

using WipedTextList = std::vector<WipedText>;

std::vector<std::string> PlainTexts(const WipedTextList& texts);
WipedTextList WipedTexts(const std::vector<std::string>& texts);

// Zeroes a plain value (number, flag, time) where it lies.
template <class T> void WipeValue(T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    vc::platform::secure_zero(&value, sizeof value);
}

// Zeroes every element of a number list and the room it has spare, then
// empties it (the block itself goes back zeroed).
template <class T> void WipeValues(std::vector<T>& values)
{
    static_assert(std::is_trivially_copyable_v<T>);
    if (values.capacity() != 0)
        vc::platform::secure_zero(values.data(), values.capacity() * sizeof(T));
    values.clear();
}

// Appends to a number list; when the list must grow, the old block is zeroed
// before it is released.
template <class T> void AppendWiped(std::vector<T>& values, T value)
{
    if (values.size() == values.capacity()) {
        std::vector<T> grown;
        grown.reserve(values.empty() ? 4 : values.size() * 2);
        grown.assign(values.begin(), values.end());
        WipeValues(values);
        values.swap(grown);
    }
    values.push_back(value);
}

// Zeroes the whole buffer of a plain std::string and empties it.
void WipePlainText(std::string& text);

// An allocator whose every block is zeroed before it is freed, so that a
// string or list that grows as it is built leaves no copy of what it held
// behind in the blocks it outgrew.
template <class T> struct WipingAllocator
{
    using value_type = T;

    WipingAllocator() = default;
    template <class U> WipingAllocator(const WipingAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) { return static_cast<T*>(vc::platform::secure_allocate(n * sizeof(T))); }
    void deallocate(T* block, std::size_t n) noexcept { vc::platform::secure_release(block, n * sizeof(T)); }

    template <class U> friend bool operator==(const WipingAllocator&, const WipingAllocator<U>&)
    {
        return true;
    }
};

// A text built piece by piece from another user's data.
using WipingString = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;

// One text or text list through the serializer, in its tagged-string and
// string-array forms.
void BufferizeText(vellumcrest_serializer& serializer, WipedText& text);
void BufferizeTexts(vellumcrest_serializer& serializer, WipedTextList& texts);
// A number list through the serializer as its integer array; when reading,
// the old list is zeroed first.
void BufferizeNumbers(vellumcrest_serializer& serializer, std::vector<std::uint32_t>& values);

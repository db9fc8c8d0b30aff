#pragma once
// CSmartArray<T*>: an array of pointers that owns what it points to. Null
// elements are allowed. Index errors are fatal program errors.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

#include <cstddef>
#include <type_traits>
#include <vector>

template <class TPtr> class CSmartArray
{
    static_assert(std::is_pointer_v<TPtr>, "CSmartArray holds pointers: CSmartArray<T*>");

public:
    using element_type = std::remove_pointer_t<TPtr>;

    CSmartArray() = default;
    CSmartArray(const CSmartArray&) = delete;
    CSmartArray& operator=(const CSmartArray&) = delete;
    CSmartArray(CSmartArray&& other) noexcept : items_(std::move(other.items_)) { other.items_.clear(); }
    CSmartArray& operator=(CSmartArray&& other) noexcept
    {
        if (this != &other) {
            DeleteAll();
            items_ = std::move(other.items_);
            other.items_.clear();
        }
        return *this;
    }
    // Destroys every element.
    virtual ~CSmartArray() { destroy_range(0, items_.size()); }

    int GetSize() const { return static_cast<int>(items_.size()); }
    int GetCount() const { return GetSize(); }
    bool IsEmpty() const { return items_.empty(); }

    TPtr GetAt(int index) const
    {
        check_index(index, "CSmartArray::GetAt");
        return items_[static_cast<std::size_t>(index)];
    }
    TPtr operator[](int index) const { return GetAt(index); }
    // Replaces an element without destroying the old one (the caller owns it).
    void SetAt(int index, TPtr element)
    {
        check_index(index, "CSmartArray::SetAt");
        items_[static_cast<std::size_t>(index)] = element;
    }
    // Takes ownership; returns the new element's index.
    int Add(TPtr element)
    {
        items_.push_back(element);
        return GetSize() - 1;
    }
    // Takes ownership of the element at index (0 to size).
    void InsertAt(int index, TPtr element)
    {
        if (index < 0 || index > GetSize())
            VC_FATAL("CSmartArray::InsertAt");
        items_.insert(items_.begin() + index, element);
    }

    // Destroys every element and frees the storage; size 0.
    virtual void DeleteAll()
    {
        destroy_range(0, items_.size());
        std::vector<TPtr>().swap(items_);
    }
    // Frees the storage without destroying the elements (the caller took them).
    virtual void RemoveAll() { std::vector<TPtr>().swap(items_); }
    // Destroys the elements start .. start + count - 1 and closes the gap.
    virtual void DeleteAt(int start, int count = 1)
    {
        check_range(start, count, "CSmartArray::DeleteAt");
        destroy_range(static_cast<std::size_t>(start), static_cast<std::size_t>(start + count));
        items_.erase(items_.begin() + start, items_.begin() + start + count);
    }
    // Closes the gap without destroying the removed elements.
    virtual void RemoveAt(int start, int count = 1)
    {
        check_range(start, count, "CSmartArray::RemoveAt");
        items_.erase(items_.begin() + start, items_.begin() + start + count);
    }
    // Destroys the elements beyond the new size; new slots are null.
    virtual void SetSize(int new_size, int /*grow_by*/ = -1)
    {
        if (new_size < 0)
            VC_FATAL("CSmartArray::SetSize");
        const auto size = static_cast<std::size_t>(new_size);
        if (size < items_.size())
            destroy_range(size, items_.size());
        items_.resize(size, nullptr);
    }

    TPtr* GetData() { return items_.data(); }
    const TPtr* GetData() const { return items_.data(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    void check_index(int index, const char* function) const
    {
        if (index < 0 || index >= GetSize())
            FatalError(__FILE__, function, __LINE__);
    }
    void check_range(int start, int count, const char* function) const
    {
        if (start < 0 || count < 0 || start > GetSize() || count > GetSize() - start)
            FatalError(__FILE__, function, __LINE__);
    }
    void destroy_range(std::size_t from, std::size_t to)
    {
        for (std::size_t i = from; i < to; ++i) {
            delete items_[i];
            items_[i] = nullptr;
        }
    }

    std::vector<TPtr> items_;
};

#pragma once
// Deep copies of arrays that own their elements (std::vector of unique_ptr):
// each element is copied with its own copy constructor, null elements stay
// null and in place, so a copied object never shares an element with its
// source.
#include <memory>
#include <type_traits>
#include <vector>

namespace vc {

template <class T> std::vector<std::unique_ptr<T>> clone_owned(const std::vector<std::unique_ptr<T>>& source)
{
    static_assert(std::is_copy_constructible_v<T>, "clone_owned copies each element");
    std::vector<std::unique_ptr<T>> copy;
    copy.reserve(source.size());
    for (const auto& element : source)
        copy.push_back(element ? std::make_unique<T>(*element) : nullptr);
    return copy;
}

} // namespace vc

#pragma once
// A table of one area's local objects for its search tests: the fake
// engine, opened offline as alice, lists their ids under the area's object
// type in the table's order and describes each as its fetch asks, recording
// the parts each fetch asked for and the object it fetched.
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "support/shell/fake_engine.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace vc::test {

template <class Item> class SearchedLocalObjects
{
public:
    // Writes the parts of the item that the fetch's flags ask for.
    using Describer = void (*)(const Item& item, std::uint32_t flags, vellumcrest_object_info& info);

    SearchedLocalObjects(FakeEngine& engine, std::uint32_t object_type, std::vector<Item> items,
                         Describer describe)
        : engine_(engine), items_(std::move(items))
    {
        engine_.open(0, "", 0, "", "", "", 0, 30, "/nowhere/", false, "alice", "office",
                     ObfuscatedString("alice pass phrase"));
        engine_.start_offline();
        std::vector<std::int64_t>& ids = engine_.script.object_ids[object_type];
        for (const Item& item : items_)
            ids.push_back(item.id);
        engine_.script.object_info = [this, describe](std::int64_t id, std::uint32_t flags,
                                                      vellumcrest_object_info& info) {
            {
                std::lock_guard lock(mutex_);
                masks_.push_back(flags);
                fetched_ids_.push_back(id);
            }
            if (on_fetch)
                on_fetch(id);
            const Item* item = Find(id);
            if (item == nullptr)
                return false;
            describe(*item, flags, info);
            return true;
        };
    }
    ~SearchedLocalObjects() { engine_.script.object_info = nullptr; }
    SearchedLocalObjects(const SearchedLocalObjects&) = delete;
    SearchedLocalObjects& operator=(const SearchedLocalObjects&) = delete;

    std::vector<std::uint32_t> masks() const
    {
        std::lock_guard lock(mutex_);
        return masks_;
    }
    // The object of each fetch, in the order of masks().
    std::vector<std::int64_t> fetched_ids() const
    {
        std::lock_guard lock(mutex_);
        return fetched_ids_;
    }

    // Runs on the worker's thread before each fetch.
    std::function<void(std::int64_t id)> on_fetch;

protected:
    const Item* Find(std::int64_t id) const
    {
        const auto found =
            std::find_if(items_.begin(), items_.end(), [id](const Item& item) { return item.id == id; });
        return found == items_.end() ? nullptr : &*found;
    }

    FakeEngine& engine_;
    // Guards what the worker's thread records.
    mutable std::mutex mutex_;

private:
    const std::vector<Item> items_;
    std::vector<std::uint32_t> masks_;
    std::vector<std::int64_t> fetched_ids_;
};

} // namespace vc::test

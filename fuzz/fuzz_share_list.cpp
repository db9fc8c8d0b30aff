// Reads arbitrary bytes as a share list and as a share-list change, the way
// they arrive from the server or a peer: through the try-form reader, then
// the well-formedness check. Whatever reads is queried, validated, hashed and
// written back; a list that passes its check also goes through the combined
// view, the union, applying a view and the change to and from a fixed list,
// whose replay must give the list back. Nothing may crash or end the process.
//
// Input: a first byte with the low bit set is taken as a whole envelope as
// it stands; otherwise the rest of the input is wrapped in an envelope with a
// correct checksum, so that mutations reach the readers.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/sharing/vellumcrest_object_share_list_change.h"
#include "fatal_input_capture.h"
#include "support/serializable_test_objects.h"
#include "support/share_list_samples.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using list_type = vellumcrest_object_share_list;
using change_type = vellumcrest_object_share_list_change;
namespace permission = vc::share_permission;

vellumcrest_crypto_manager& crypto()
{
    static vellumcrest_crypto_manager* const made = [] {
        auto* manager = new vellumcrest_crypto_manager(0);
        manager->initialize_session();
        return manager;
    }();
    return *made;
}

void require(bool condition)
{
    if (!condition)
        std::abort();
}

template <class T> void hash(const T& object)
{
    list_type::hash_context context;
    crypto().initialize_hash(0, context);
    object.hash(crypto(), context);
    ClearBuffer digest;
    crypto().finalize_hash(context, digest);
}

vc::Status read_back(const std::vector<std::uint8_t>& bytes, std::unique_ptr<list_type>& out)
{
    return vc::test::read_share_list(bytes, out);
}

vc::Status read_back(const std::vector<std::uint8_t>& bytes, std::unique_ptr<change_type>& out)
{
    return vc::test::read_share_list_change(bytes, out);
}

// What is written must read back.
template <class T> std::unique_ptr<T> write_and_read(T& object)
{
    ClearBuffer written;
    serialize_object_to_array(&object, written);
    std::unique_ptr<T> again;
    require(
        read_back(std::vector<std::uint8_t>(written.GetData(), written.GetData() + written.GetSize()), again)
            .is_ok());
    return again;
}

// What any list that reads may go through, well formed or not.
void use_any_list(list_type& list)
{
    (void)list.validate();
    hash(list);
    int shares = 0;
    for (int index = list.get_first_share(); index != -1; ++shares) {
        std::string name;
        std::int32_t word = 0;
        list.get_next_share(index, name, word);
        (void)list.can_create_version(name);
        (void)list.can_edit_properties(name);
        (void)list.can_modify_share_list(name);
    }
    require(shares == list.get_share_count());
    const auto copy = list.clone();
    require(copy->is_equal(list));
    require(write_and_read(list)->is_equal(list));
}

void use_well_formed_list(const list_type& list)
{
    const list_type fixed =
        vc::test::make_share_list(1, {{"a", 4095}, {"b", 1}, {"c", 499 | permission::kRemoved}});

    list_type combined;
    combined.combine(list);
    combined.combine(fixed);
    combined.combine(list);
    list_type united(list);
    united.unite(fixed);
    require(united.check_well_formed().is_ok());

    for (const auto& [from, to] : {std::pair{&fixed, &list}, std::pair{&list, &fixed}}) {
        change_type change;
        to->make_change(*from, change);
        require(change.check_well_formed().is_ok());
        hash(change);
        list_type replayed;
        require(vc::test::replay_change(*from, change, replayed));
        replayed.set_share_list_timestamp(to->get_share_list_timestamp());
        require(replayed.is_equal(*to));

        list_type updated(*from);
        updated.update_from(combined);
        require(updated.check_well_formed().is_ok());
    }

    list_type edited(list);
    for (int i = 0; i < list.get_entry_count(); ++i)
        edited.unshare(list.get_entry(i).get_name());
    require(edited.get_share_count() == 0);
    edited.purge_unshared();
    require(edited.get_entry_count() == 0);
}

void use_change(change_type& change)
{
    hash(change);
    const bool well_formed = change.check_well_formed().is_ok();
    change_type copy;
    change.copy(copy);
    if (well_formed) {
        // A well-formed change can be recorded again entry by entry.
        change_type recorded;
        std::string name;
        std::int32_t word = 0;
        bool removed = false;
        for (int index = change.get_addition_count() ? 0 : -1; index != -1;) {
            change.get_next_addition(index, name, word, removed);
            recorded.add(removed ? word | permission::kRemoved : word, name);
        }
        for (int index = change.get_removal_count() ? 0 : -1; index != -1;) {
            change.get_next_removal(index, name, word, removed);
            recorded.remove(removed ? word | permission::kRemoved : word, name);
        }
        require(vc::test::describe(recorded) == vc::test::describe(change));
    }
    require(vc::test::describe(*write_and_read(change)) == vc::test::describe(change));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FatalInputCapture capture(data, size);
    if (size == 0 || size > (1u << 16))
        return 0;
    const std::vector<std::uint8_t> input = vc::test::enveloped_unless_flagged(data, size);

    std::unique_ptr<list_type> list;
    if (vc::test::read_share_list(input, list).is_ok()) {
        use_any_list(*list);
        if (list->check_well_formed().is_ok())
            use_well_formed_list(*list);
    } else {
        require(list == nullptr);
    }

    std::unique_ptr<change_type> change;
    if (vc::test::read_share_list_change(input, change).is_ok())
        use_change(*change);
    else
        require(change == nullptr);
    return 0;
}

/*
 * Clones one template record `count` times, gives each clone a numbered name or clears its object
 * id, and writes the clones inside one store batch, so that the set is stored as one transaction.
 */
#include "server/store/office_seeding.h"

#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/users/vellumcrest_user.h"

namespace vc::office {

vc::Status seed_users(office_store& store, const vellumcrest_user& user_template,
                      const std::string& name_prefix, std::size_t count)
{
    office_store::batch batch(store);
    for (std::size_t i = 0; i < count; ++i) {
        const std::unique_ptr<vellumcrest_user> user = user_template.clone();
        user->set_username(name_prefix + std::to_string(i));
        // Returning here destroys the uncommitted batch, which rolls back: a failure at i = 3 also
        // takes back users 0 to 2.
        if (vc::Status status = store.add_user(*user); !status)
            return status;
    }
    return batch.commit();
}

vc::Status seed_objects(office_store& store, const vellumcrest_object& object_template, std::size_t count)
{
    office_store::batch batch(store);
    for (std::size_t i = 0; i < count; ++i) {
        const std::unique_ptr<vellumcrest_object> object = object_template.clone();
        object->set_object_id(0);
        if (vc::Status status = store.put_object(*object); !status)
            return status;
    }
    return batch.commit();
}

} // namespace vc::office

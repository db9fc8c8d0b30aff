/*
 * Passes a signed user's name, key index and signature through the serializer in one fixed order,
 * and copies the whole record or the signature alone.
 */
#include "engine/objects/users/vellumcrest_user_key_signature.h"

#include "engine/foundation/serialization/vellumcrest_serialization.h"

void vellumcrest_user_key_signature::bufferize(vellumcrest_serializer& serializer)
{
    // The order of these calls is the serialized layout.
    serializer.bufferize(username);
    serializer.bufferize(key_index);
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(signature));
}

std::unique_ptr<vellumcrest_user_key_signature> vellumcrest_user_key_signature::clone() const
{
    return std::make_unique<vellumcrest_user_key_signature>(*this);
}

std::unique_ptr<vellumcrest_digital_signature> vellumcrest_user_key_signature::clone_signature() const
{
    return std::make_unique<vellumcrest_digital_signature>(signature);
}

#include "engine/crypto/vellumcrest_digital_signature.h"
#include "engine/crypto/vellumcrest_key_set.h"
#include "engine/crypto/vellumcrest_master_key_splits.h"
#include "engine/foundation/vellumcrest_engine_serializer.h"

void vellumcrest_engine_serializer::register_key_set_classes()
{
    // The splits are also registered with the master keys that carry them;
    // registering the same class twice is harmless.
    register_class<vellumcrest_distributed_other_half>(vellumcrest_distributed_other_half::kClassTag);
    register_class<vellumcrest_master_key_split>(vellumcrest_master_key_split::kClassTag);
    register_class<vellumcrest_key_set>(vellumcrest_key_set::kClassTag);
    register_class<vellumcrest_digital_signature>(vellumcrest_digital_signature::kClassTag);
}

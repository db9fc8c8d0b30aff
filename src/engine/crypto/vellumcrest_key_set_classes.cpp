#include "engine/crypto/vellumcrest_master_key_splits.h"
#include "engine/foundation/vellumcrest_engine_serializer.h"

void vellumcrest_engine_serializer::register_key_set_classes()
{
    register_class<vellumcrest_distributed_other_half>(vellumcrest_distributed_other_half::kClassTag);
    register_class<vellumcrest_master_key_split>(vellumcrest_master_key_split::kClassTag);
}

#include "engine/crypto/vellumcrest_crypto_manager.h"
#include "engine/crypto/vellumcrest_hashed_passphrase.h"
#include "engine/crypto/vellumcrest_master_keys.h"
#include "engine/crypto/vellumcrest_passphrase_key.h"
#include "engine/foundation/vellumcrest_engine_serializer.h"

void vellumcrest_engine_serializer::register_crypto_classes()
{
    register_class<vellumcrest_hashed_passphrase>(vellumcrest_hashed_passphrase::kClassTag);
    register_class<vellumcrest_passphrase_key>(vellumcrest_passphrase_key::kClassTag);
    register_class<vellumcrest_master_keys>(vellumcrest_master_keys::kClassTag);
    register_class<vellumcrest_master_keys::distributed_other_half>(
        vellumcrest_master_keys::distributed_other_half::kClassTag);
    register_class<vellumcrest_master_keys::split>(vellumcrest_master_keys::split::kClassTag);
    register_class<vellumcrest_crypto_manager::shared_key>(vellumcrest_crypto_manager::shared_key::kClassTag);
}

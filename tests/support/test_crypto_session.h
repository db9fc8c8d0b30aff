#pragma once
// A crypto manager with an open session and fresh symmetric keys, for tests of
// the code built on the manager.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"

#include <gtest/gtest.h>

namespace vc::test {

class CryptoSession
{
public:
    using manager = vellumcrest_crypto_manager;
    using symmetric_ref = manager::reference<manager::symmetric_key_data>;

    CryptoSession() : crypto_(0) { crypto_.initialize_session(); }

    manager& crypto() { return crypto_; }

    // A new random key of the curve's length in the context of the curve's
    // common key pair (so keys of one curve live in one context).
    symmetric_ref symmetric_key(std::int32_t curve_index)
    {
        manager::reference<manager::asymmetric_key_data> parent;
        crypto_.get_common_asymmetric_key(curve_index, parent);
        ZHandle key = Z_INVALID_HANDLE;
        EXPECT_EQ(Z_Generate_Symmetric_Key(parent.get_data()->context,
                                           manager::curve_table[curve_index].symmetric_key_length, &key),
                  Z_OK);
        return symmetric_ref(crypto_.new_symmetric_key_data(parent, key), &crypto_, crypto_.get_session_id());
    }

private:
    manager crypto_;
};

} // namespace vc::test

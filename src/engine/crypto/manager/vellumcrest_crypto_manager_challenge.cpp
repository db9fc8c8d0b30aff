// Login challenges and their responses: each side proves it holds the
// pass-phrase digest without sending it.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/crypto/manager/vellumcrest_crypto_manager_key_calls.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"

#include <string>

using namespace vc::key_calls;

namespace {

// A buffer of any length other than kChallengeLength fails, and so does one of the right length
// that holds only zero bytes, such as one that was sized but never filled.
bool valid_challenge(const ClearBuffer& challenge)
{
    return challenge.GetSize() == vellumcrest_crypto_manager::kChallengeLength && !challenge.IsZero();
}

// The accepted range is 0 to 2, so -1 and 3 both fail. The index later selects an entry of
// curve_table, which is why it has to be checked before any lookup.
bool valid_curve(std::int32_t curve_index)
{
    return curve_index >= 0 && curve_index <= 2;
}

// The login inputs the server sends: a refusal is a failed login, not an error
// of this program.
vc::Status check_login_inputs(std::int32_t curve_index, const ClearBuffer& challenge, const char* function)
{
    // The curve is tested first, so when both inputs are bad the status names the security level
    // and not the challenge.
    if (!valid_curve(curve_index))
        return vc::refuse(function, "refused: invalid security level " + std::to_string(curve_index));
    if (!valid_challenge(challenge))
        return vc::refuse(function, "refused: invalid challenge");
    return vc::Status::ok();
}

} // namespace

// The length used here is the one valid_challenge demands, so a change to kChallengeLength has to
// reach both sides of a login together.
void vellumcrest_crypto_manager::make_challenge(ClearBuffer& out)
{
    CriticalSectionLock hold(&lock_);
    check_session("vellumcrest_crypto_manager::make_challenge");
    make_pseudorandom_bytes(kChallengeLength, true, out);
}

// Answers a challenge with an HMAC over the curve index, data1, data2 and the challenge, under a
// key derived from the secret. make_login_response and check_response both come through here, so
// the two sides compute the same bytes for the same inputs. It takes lock_ again while those
// callers already hold it, which requires a lock the same thread can re-enter.
void vellumcrest_crypto_manager::make_response(std::int32_t curve_index, const ClearBuffer& data1,
                                               const ClearBuffer& data2, const ClearBuffer& secret,
                                               const ClearBuffer& challenge, ClearBuffer& out)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::make_response";
    CriticalSectionLock hold(&lock_);
    check_session(kFunction);
    // Bad arguments are fatal here, unlike in check_login_inputs. Callers that pass on values from
    // the other side must run that check first. An empty secret has no such softer check and ends
    // up here from either caller.
    if (!valid_curve(curve_index) || !valid_challenge(challenge) || secret.GetSize() == 0)
        VC_FATAL(kFunction);
    reference<asymmetric_key_data> common;
    get_common_asymmetric_key(curve_index, common);
    const ZHandle context = common.get_data()->context;
    const curve_entry& curve = curve_table[curve_index];

    // The key is bound to this challenge, so a response is good for one login.
    ZHandle key = Z_INVALID_HANDLE;
    check(Z_Derive_Key(context, secret.GetData(), secret.GetSize(), challenge.GetData(), challenge.GetSize(),
                       curve.symmetric_key_length, curve.hash_id, &key),
          kFunction);
    ZHandle state = Z_INVALID_HANDLE;
    check(Z_HMAC_Init(context, key, curve.hash_id, &state), kFunction);
    // The index goes in as four bytes, lowest first: curve 2 gives 02 00 00 00. One byte is enough
    // for the value because the range was checked above.
    const std::uint8_t index_bytes[4] = {static_cast<std::uint8_t>(curve_index), 0, 0, 0};
    check(Z_HMAC_Update(context, state, index_bytes, sizeof index_bytes), kFunction);
    // The order of the updates is part of the result. Swapping data1 and data2, or moving the
    // challenge, gives a different response and fails every login against a side that keeps the
    // old order.
    check(Z_HMAC_Update(context, state, data1.GetData(), data1.GetSize()), kFunction);
    check(Z_HMAC_Update(context, state, data2.GetData(), data2.GetSize()), kFunction);
    check(Z_HMAC_Update(context, state, challenge.GetData(), challenge.GetSize()), kFunction);
    ClearBuffer response;
    query_then_fill([&](std::uint8_t* bytes,
                        std::uint32_t* length) { return Z_HMAC_Final(context, state, bytes, length); },
                    response, kFunction);
    check(Z_Destroy_Symmetric_Key(context, key), kFunction);
    // The output is assigned only after the last input has been read, so it may be the same buffer
    // as one of the inputs.
    out = response;
}

// The client's form of make_response: a curve index or challenge that cannot be used comes back as
// a status and leaves out as it was, where calling make_response directly would end the process.
vc::Status vellumcrest_crypto_manager::make_login_response(std::int32_t curve_index, const ClearBuffer& data1,
                                                           const ClearBuffer& data2,
                                                           const ClearBuffer& secret,
                                                           const ClearBuffer& challenge, ClearBuffer& out)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::make_login_response";
    CriticalSectionLock hold(&lock_);
    check_session(kFunction);
    if (vc::Status status = check_login_inputs(curve_index, challenge, kFunction); !status)
        return status;
    make_response(curve_index, data1, data2, secret, challenge, out);
    return vc::Status::ok();
}

// Recomputes the response from the local secret and compares it with the received one. Nothing
// from the received bytes enters the calculation, and a wrong length simply compares as unequal.
bool vellumcrest_crypto_manager::check_response(std::int32_t curve_index, const ClearBuffer& data1,
                                                const ClearBuffer& data2, const ClearBuffer& secret,
                                                const ClearBuffer& challenge, const ClearBuffer& received)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::check_response";
    CriticalSectionLock hold(&lock_);
    check_session(kFunction);
    // A refused input gives the same plain false as a wrong response, so the caller cannot tell
    // the two apart from the result.
    if (!check_login_inputs(curve_index, challenge, kFunction))
        return false;
    ClearBuffer expected; // zeroed when released
    make_response(curve_index, data1, data2, secret, challenge, expected);
    return equal_secret(expected, received);
}

/*
 * Opens, seeds and closes the crypto library's contexts and hands out asymmetric keys as handles
 * tied to a session. After initialize_session, the first request for a curve opens that curve's
 * embedded context; key pairs are generated there, exported under a pass phrase and loaded into a
 * context of their own. lock_ guards the manager's state and is taken again by nested calls, so
 * one thread must be able to enter it repeatedly. The engine lock is shared by the whole process
 * and covers opening and closing contexts. Library errors checked here are fatal, not returned.
 */
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"

#include "engine/crypto/manager/vellumcrest_crypto_settings.h"
#include "engine/crypto/manager/vellumcrest_random_seed.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "platform/vc_clock.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <string>
#include <sys/random.h>
#include <unistd.h>

namespace {

// The limits block of each mode, passed whole to every context the manager opens.
constexpr std::uint32_t kLimits[2][11] = {
    {100, 1000, 0, 1000, 1000, 1000, 1000, 0, 1000, 1000, 1000},
    {32, 10000, 0, 10000, 10000, 10000, 10000, 0, 10000, 10000, 10000},
};

// Opened once per process, never used and never closed: it binds the library
// to this program (interface check) for the life of the process.
ZHandle g_stub_context = Z_INVALID_HANDLE;

void shut_down_crypto_library()
{
    Z_Shutdown();
}

// The program file: the library is linked into it.
std::string program_path()
{
    // readlink writes no terminating zero, so the string is built from the returned length. An
    // error or an empty result falls back to a bare name.
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string("vellumcrest");
}

// Session ids come from one process-wide sequence that starts at a random
// value, so no two sessions of the process (of any manager) share an id.
std::int32_t draw_session_id()
{
    // If getrandom does not deliver all 4 bytes, the start is mixed from the clock and the process
    // id. Ids differ within the process because of the atomic counter, not because of the start
    // value.
    static std::atomic<std::uint32_t> next{[] {
        std::uint32_t start = 0;
        if (getrandom(&start, sizeof start, 0) != static_cast<ssize_t>(sizeof start))
            start = vc::platform::tick_count_ms() ^ static_cast<std::uint32_t>(getpid());
        return start;
    }()};
    for (;;) {
        const std::uint32_t id = next.fetch_add(1);
        // 0xFFFFFFFF would become -1, which get_session_id returns for "no session". From a start
        // of 0xFFFFFFFE the first draw gives -2, the second is skipped, and the counter wraps to
        // give 0.
        if (id != 0xFFFFFFFFu)
            return static_cast<std::int32_t>(id);
    }
}

// Runs a library call twice: first with a null buffer to learn the length, then with a buffer of
// that size. The query must answer Z_ERROR_OUTPUT_SIZE; even Z_OK is fatal there. If the query
// reports 72 bytes, the second call must also leave 72, so out never holds unwritten bytes at its
// end.
template <class Call> void query_then_fill_or_die(Call call, ClearBuffer& out, const char* function)
{
    std::uint32_t length = 0;
    const ZResult query = call(nullptr, &length);
    if (query != Z_ERROR_OUTPUT_SIZE)
        VC_FATAL_CODE(function, query);
    out.SetSize(length);
    const std::uint32_t expected = length;
    const ZResult result = call(out.GetData(), &length);
    if (result != Z_OK)
        VC_FATAL_CODE(function, result);
    if (length != expected)
        VC_FATAL(function);
}

} // namespace

// The position in this table is the curve index used throughout, so its order must match the group
// names in get_curve_parameter_block: index 1 is K409 here and sect409k1 there. The names must
// stay 4 characters long, because open_embedded_context passes that length as a literal.
const vellumcrest_crypto_manager::curve_entry vellumcrest_crypto_manager::curve_table[3] = {
    {"K283", Z_CURVE_BLOCK_LENGTH[0], 32, Z_Curve_Hash_Init_K283, Z_Curve_Hash_Update_K283,
     Z_Curve_Hash_Final_K283, 4, 32},
    {"K409", Z_CURVE_BLOCK_LENGTH[1], 64, Z_Curve_Hash_Init_K409, Z_Curve_Hash_Update_K409,
     Z_Curve_Hash_Final_K409, 8, 48},
    {"K571", Z_CURVE_BLOCK_LENGTH[2], 128, Z_Curve_Hash_Init_K571, Z_Curve_Hash_Update_K571,
     Z_Curve_Hash_Final_K571, 3, 64},
};

void vellumcrest_crypto_manager::get_curve_parameter_block(std::int32_t curve_index, ClearBuffer& out)
{
    static const char* const groups[3] = {"sect283k1", "sect409k1", "sect571k1"};
    if (curve_index < 0 || curve_index > 2)
        VC_FATAL("vellumcrest_crypto_manager::get_curve_parameter_block");
    const std::uint32_t length = curve_table[curve_index].parameter_block_length;
    out.SetSize(length);
    // The group name is copied without its terminating zero and the rest of the block stays zero.
    // Each name has 9 characters, so parameter_block_length must be at least 9.
    std::memset(out.GetData(), 0, length);
    std::memcpy(out.GetData(), groups[curve_index], std::strlen(groups[curve_index]));
}

CriticalSection& vellumcrest_crypto_manager::engine_lock()
{
    // Created once, on first use, and never deleted (thread-safe initialisation
    // replaces the spin word of the original design).
    static CriticalSection* const lock = new CriticalSection;
    return *lock;
}

vellumcrest_crypto_manager::vellumcrest_crypto_manager(std::int32_t mode) : mode_(mode)
{
    // mode selects a row of kLimits, so it is checked before open_global_stub_context indexes with
    // it.
    if (mode != 0 && mode != 1)
        VC_FATAL("vellumcrest_crypto_manager::vellumcrest_crypto_manager");
    engine_lock();
    open_global_stub_context(mode);
    CriticalSectionLock hold(&lock_);
    for (ZHandle& context : embedded_contexts_)
        context = Z_INVALID_HANDLE;
}

vellumcrest_crypto_manager::~vellumcrest_crypto_manager()
{
    {
        // The session is closed first because that needs it still open. close_embedded_context
        // makes no session check, so it can follow.
        CriticalSectionLock hold(&lock_);
        if (session_open_)
            close_session();
    }
    for (std::int32_t i = 0; i < 3; ++i)
        close_embedded_context(i);
}

void vellumcrest_crypto_manager::open_global_stub_context(std::int32_t mode)
{
    // The test and the opening happen under one hold of the engine lock, so managers built at the
    // same time on two threads open a single stub context. The first manager's mode sets its
    // limits; later ones return early.
    CriticalSectionLock hold(&engine_lock());
    if (g_stub_context != Z_INVALID_HANDLE)
        return;
    // From here on the fatal path zeroes the library's secrets before exit.
    SetCryptoShutdownHook(&shut_down_crypto_library);
    const std::string path = program_path();
    const char* path_text = path.c_str();
    const auto path_length = static_cast<std::uint32_t>(path.size());
    ZHandle context = Z_INVALID_HANDLE;
    const ZResult result = Z_Open_Context(kLimits[mode], sizeof kLimits[mode], &path_text, &path_length, 1, 1,
                                          Z_INTERFACE_CHECK, Z_INTERFACE_CHECK_LENGTH, &context);
    if (result != Z_OK)
        VC_FATAL_CODE("vellumcrest_crypto_manager::open_global_stub_context", result);
    g_stub_context = context;
}

// Returns a context with nothing loaded and no seed: callers load it first, then call seed. lock_
// is taken before the engine lock, as in close_library_context; reversing the order in just one of
// them could deadlock two threads that share a manager.
ZHandle vellumcrest_crypto_manager::open_library_context()
{
    CriticalSectionLock hold(&lock_);
    CriticalSectionLock engine(&engine_lock());
    ZHandle context = Z_INVALID_HANDLE;
    const ZResult result =
        Z_Open_Context(kLimits[mode_], sizeof kLimits[mode_], nullptr, nullptr, 0, 0, nullptr, 0, &context);
    if (result != Z_OK)
        VC_FATAL_CODE("vellumcrest_crypto_manager::open_library_context", result);
    return context;
}

// function names the caller, so a failed close is reported under the operation that asked for it.
void vellumcrest_crypto_manager::close_library_context(ZHandle context, const char* function)
{
    CriticalSectionLock hold(&lock_);
    CriticalSectionLock engine(&engine_lock());
    const ZResult result = Z_Close_Context(context);
    if (result != Z_OK)
        VC_FATAL_CODE(function, result);
}

// The lock is released on return, so the result stays true only for a caller that already holds
// lock_, as the callers in this file do.
void vellumcrest_crypto_manager::check_session(const char* function)
{
    CriticalSectionLock hold(&lock_);
    if (!session_open_)
        FatalError(__FILE__, function, __LINE__);
}

void vellumcrest_crypto_manager::check_curve_index(std::int32_t curve_index, const char* function) const
{
    if (curve_index < 0 || curve_index > 2)
        FatalError(__FILE__, function, __LINE__);
}

void vellumcrest_crypto_manager::initialize_session()
{
    CriticalSectionLock hold(&lock_);
    // Sessions do not nest: a second call without close_session between them is fatal.
    if (session_open_)
        VC_FATAL("vellumcrest_crypto_manager::initialize_session");
    // A fresh id for every session (the original drew one per manager and
    // reused it, which let handles of a closed session pass the check).
    session_id_ = draw_session_id();
    session_open_ = true;
}

void vellumcrest_crypto_manager::close_session()
{
    CriticalSectionLock hold(&lock_);
    if (!session_open_)
        VC_FATAL("vellumcrest_crypto_manager::close_session");
    // The order matters: reset_common_asymmetric_keys is fatal without an open session, and a
    // handle lets go of its record only while its session is open. The flag is therefore cleared
    // last.
    reset_common_asymmetric_keys();
    remove_all_data();
    session_open_ = false;
}

bool vellumcrest_crypto_manager::is_session_open()
{
    CriticalSectionLock hold(&lock_);
    return session_open_;
}

std::int32_t vellumcrest_crypto_manager::get_session_id()
{
    CriticalSectionLock hold(&lock_);
    return session_open_ ? session_id_ : -1;
}

void vellumcrest_crypto_manager::open_embedded_context(std::int32_t curve_index)
{
    CriticalSectionLock hold(&lock_);
    check_session("vellumcrest_crypto_manager::open_embedded_context");
    check_curve_index(curve_index, "vellumcrest_crypto_manager::open_embedded_context");
    // Opening a slot twice would overwrite the first handle and leave its context with nobody to
    // close it.
    if (embedded_contexts_[curve_index] != Z_INVALID_HANDLE)
        VC_FATAL("vellumcrest_crypto_manager::open_embedded_context");
    const ZHandle context = open_library_context();
    const curve_entry& curve = curve_table[curve_index];
    ClearBuffer passphrase;
    vellumcrest_crypto_settings::GetCommonKeyPassphrase(passphrase);
    ClearBuffer block;
    get_curve_parameter_block(curve_index, block);
    const ZResult result = Z_Load_Context(context, curve.curve_name, 4, passphrase.GetData(),
                                          passphrase.GetSize(), block.GetData(), block.GetSize());
    if (result != Z_OK)
        VC_FATAL_CODE("vellumcrest_crypto_manager::open_embedded_context", result);
    seed(context);
    // The slot is filled only once the context is loaded and seeded, so get_embedded_context never
    // returns a half-prepared one.
    embedded_contexts_[curve_index] = context;
}

ZHandle vellumcrest_crypto_manager::get_embedded_context(std::int32_t curve_index)
{
    CriticalSectionLock hold(&lock_);
    check_session("vellumcrest_crypto_manager::get_embedded_context");
    check_curve_index(curve_index, "vellumcrest_crypto_manager::get_embedded_context");
    // The checks come before the array is indexed. The first request for curve 1 opens the K409
    // context; later ones return the same handle until it is closed.
    if (embedded_contexts_[curve_index] == Z_INVALID_HANDLE)
        open_embedded_context(curve_index);
    return embedded_contexts_[curve_index];
}

void vellumcrest_crypto_manager::close_embedded_context(std::int32_t curve_index)
{
    CriticalSectionLock hold(&lock_);
    check_curve_index(curve_index, "vellumcrest_crypto_manager::close_embedded_context");
    // An unopened slot is simply skipped, which lets the destructor run over all three indexes.
    if (embedded_contexts_[curve_index] == Z_INVALID_HANDLE)
        return;
    close_library_context(embedded_contexts_[curve_index],
                          "vellumcrest_crypto_manager::close_embedded_context");
    embedded_contexts_[curve_index] = Z_INVALID_HANDLE;
}

void vellumcrest_crypto_manager::seed(ZHandle context)
{
    CriticalSectionLock hold(&lock_);
    check_session("vellumcrest_crypto_manager::seed");
    ClearBuffer entropy;
    get_random_seed(entropy);
    const ZResult result = Z_Seed_Random(context, entropy.GetData(), entropy.GetSize());
    if (result != Z_OK)
        VC_FATAL_CODE("vellumcrest_crypto_manager::seed", result);
}

// Makes a key pair and returns it in three forms: the public value, the private key as a block
// protected by the pass phrase, and a handle to a context loaded from that block. Both buffers are
// overwritten.
void vellumcrest_crypto_manager::make_asymmetric_key(std::int32_t curve_index, const ClearBuffer& passphrase,
                                                     ClearBuffer& public_value, ClearBuffer& protected_block,
                                                     reference<asymmetric_key_data>& out)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::make_asymmetric_key";
    CriticalSectionLock hold(&lock_);
    check_session(kFunction);
    check_curve_index(curve_index, kFunction);
    const ZHandle embedded = get_embedded_context(curve_index);

    ZHandle pair = Z_INVALID_HANDLE;
    query_then_fill_or_die(
        [&](std::uint8_t* bytes, std::uint32_t* length) {
            return Z_Generate_Key_Pair(embedded, &pair, bytes, length);
        },
        public_value, kFunction);
    const auto identity_length = static_cast<std::uint32_t>(std::strlen(kIdentityText));
    query_then_fill_or_die(
        [&](std::uint8_t* bytes, std::uint32_t* length) {
            return Z_Export_Private_Key(embedded, pair, Z_PROTECTED_KEY_FORMAT,
                                        curve_table[curve_index].hash_id, 0, 0, kIdentityText,
                                        identity_length, passphrase.GetData(), passphrase.GetSize(),
                                        Z_PROTECTED_KEY_SALT_LENGTH, bytes, length);
        },
        protected_block, kFunction);
    // The pair now lives on in its own context; the embedded copy of the
    // private key is ended at once rather than kept until the manager closes.
    if (const ZResult result = Z_Destroy_Symmetric_Key(embedded, pair); result != Z_OK)
        VC_FATAL_CODE(kFunction, result);

    const ZHandle context = open_library_context();
    // The new context is loaded from the exported block itself, with the same identity text and
    // pass phrase, so a block that does not open is found here and not when it is next needed.
    const ZResult result =
        Z_Load_Context(context, kIdentityText, identity_length, passphrase.GetData(), passphrase.GetSize(),
                       protected_block.GetData(), protected_block.GetSize());
    if (result != Z_OK)
        VC_FATAL_CODE(kFunction, result);
    seed(context);
    out = reference<asymmetric_key_data>(new_asymmetric_key_data(curve_index, context, public_value), this,
                                         session_id_);
}

void vellumcrest_crypto_manager::get_common_asymmetric_key(std::int32_t curve_index,
                                                           reference<asymmetric_key_data>& out)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::get_common_asymmetric_key";
    CriticalSectionLock hold(&lock_);
    check_session(kFunction);
    check_curve_index(curve_index, kFunction);
    auto& slot = common_keys_[curve_index];
    if (!slot)
        slot = std::make_unique<reference<asymmetric_key_data>>();
    // A slot counts as empty when it has no manager, is not set or dates from an earlier session;
    // a new pair is then made straight into it. The two buffers are dropped, so this key can be
    // reached only through its handle.
    if (slot->get_manager() == nullptr || !slot->is_set() || slot->get_session() != session_id_) {
        ClearBuffer passphrase;
        vellumcrest_crypto_settings::GetCommonKeyPassphrase(passphrase);
        ClearBuffer public_value;
        ClearBuffer protected_block;
        make_asymmetric_key(curve_index, passphrase, public_value, protected_block, *slot);
    }
    out = *slot;
}

void vellumcrest_crypto_manager::get_common_asymmetric_key(reference<asymmetric_key_data>& out)
{
    CriticalSectionLock hold(&lock_);
    check_session("vellumcrest_crypto_manager::get_common_asymmetric_key");
    // Takes the first curve that already has a key of this session, avoiding a new generation. If
    // only slot 2 is filled, the K571 key is returned; if none is, a K283 key is made.
    for (const auto& slot : common_keys_) {
        if (slot && slot->is_set() && slot->get_session() == session_id_) {
            out = *slot;
            return;
        }
    }
    get_common_asymmetric_key(0, out);
}

void vellumcrest_crypto_manager::reset_common_asymmetric_keys()
{
    CriticalSectionLock hold(&lock_);
    check_session("vellumcrest_crypto_manager::reset_common_asymmetric_keys");
    // Only the handles are let go; the slot objects stay, and the next get_common_asymmetric_key
    // makes a new key in them.
    for (auto& slot : common_keys_)
        if (slot)
            slot->reset();
}

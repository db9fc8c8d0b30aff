// Signatures, verifications and key agreements per second on each curve, with
// keys made by the crypto manager, beside OpenSSL's own figures for the same
// curves (`openssl speed`), and the ratio. Goal: at least 0.9 of OpenSSL.
//
// Usage: bench_crypto [seconds per figure, default 1]
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/vellumcrest_engine.h"
#include "support/stopwatch.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>

using manager = vellumcrest_crypto_manager;
using asymmetric_ref = manager::reference<manager::asymmetric_key_data>;

namespace {

void check(ZResult result, const char* what)
{
    if (result != Z_OK) {
        std::fprintf(stderr, "%s failed: %d\n", what, result);
        std::exit(1);
    }
}

struct OpenSslFigures
{
    double sign = 0, verify = 0, derive = 0;
};

// Runs `openssl speed` for the curve's ECDSA and ECDH and reads its summary
// lines. Run right before our own figures of the same curve, so that both see
// the same load on the machine.
std::map<std::string, OpenSslFigures> openssl_speed(int seconds, const std::string& bits)
{
    std::map<std::string, OpenSslFigures> figures;
    const std::string command = "openssl speed -seconds " + std::to_string(seconds) + " ecdsak" + bits +
                                " ecdhk" + bits + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return figures;
    const std::regex ecdsa(R"(ecdsa \((nistk\d+)\)\s+\S+s\s+\S+s\s+([\d.]+)\s+([\d.]+))");
    const std::regex ecdh(R"(ecdh \((nistk\d+)\)\s+\S+s\s+([\d.]+))");
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::cmatch match;
        if (std::regex_search(line, match, ecdsa)) {
            figures[match[1]].sign = std::atof(match[2].str().c_str());
            figures[match[1]].verify = std::atof(match[3].str().c_str());
        } else if (std::regex_search(line, match, ecdh)) {
            figures[match[1]].derive = std::atof(match[2].str().c_str());
        }
    }
    pclose(pipe);
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    vellumcrest_engine_init();
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    std::printf("reference: openssl speed -seconds %d ecdsakN ecdhkN, run per curve before ours\n", seconds);
    manager crypto(0);
    crypto.initialize_session();
    std::printf("%-5s %-7s %12s %12s %7s\n", "curve", "op", "ours/s", "openssl/s", "ratio");
    const char* const names[3] = {"nistk283", "nistk409", "nistk571"};
    const char* const bits[3] = {"283", "409", "571"};
    for (std::int32_t curve = 0; curve < 3; ++curve) {
        const manager::curve_entry& entry = manager::curve_table[curve];
        const auto reference = openssl_speed(seconds, bits[curve]);
        // The signer: a key pair made by the manager; the verifier: the common
        // key of the curve, as the engine's verify uses it.
        ClearBuffer public_value, block;
        asymmetric_ref signer;
        crypto.make_asymmetric_key(curve, ClearBuffer("bench pass phrase"), public_value, block, signer);
        asymmetric_ref common;
        crypto.get_common_asymmetric_key(curve, common);
        const ZHandle signer_context = signer.get_data()->context;
        const ZHandle common_context = common.get_data()->context;

        std::uint8_t digest[64] = {1, 2, 3, 4};
        std::uint8_t signature[144];
        std::uint32_t length = sizeof signature;
        check(Z_Sign(signer_context, digest, entry.digest_size, signature, &length), "Z_Sign");
        const std::uint32_t signature_length = length;

        const double sign = vc::test::operations_per_second(seconds, [&] {
            std::uint32_t out = sizeof signature;
            check(Z_Sign(signer_context, digest, entry.digest_size, signature, &out), "Z_Sign");
        });
        const double verify = vc::test::operations_per_second(seconds, [&] {
            check(Z_Verify(common_context, public_value.GetData(), public_value.GetSize(), digest,
                           entry.digest_size, signature, signature_length),
                  "Z_Verify");
        });
        // Key agreement as a recipient does it: the signer's key with another
        // party's public value (the common key's), into a new symmetric key.
        const ClearBuffer& peer_public = common.get_data()->public_value;
        const double agree = vc::test::operations_per_second(seconds, [&] {
            ZHandle key = Z_INVALID_HANDLE;
            check(Z_Agree_Key(signer_context, 0, 0, public_value.GetData(), public_value.GetSize(), 0,
                              peer_public.GetData(), peer_public.GetSize(), entry.symmetric_key_length, &key),
                  "Z_Agree_Key");
            check(Z_Destroy_Symmetric_Key(signer_context, key), "Z_Destroy_Symmetric_Key");
        });

        const auto found = reference.find(names[curve]);
        const OpenSslFigures theirs = found == reference.end() ? OpenSslFigures{} : found->second;
        std::printf("%-5s %-7s %12.1f %12.1f %7.2f\n", entry.curve_name, "sign", sign, theirs.sign,
                    vc::test::ratio(sign, theirs.sign));
        std::printf("%-5s %-7s %12.1f %12.1f %7.2f\n", entry.curve_name, "verify", verify, theirs.verify,
                    vc::test::ratio(verify, theirs.verify));
        std::printf("%-5s %-7s %12.1f %12.1f %7.2f\n", entry.curve_name, "agree", agree, theirs.derive,
                    vc::test::ratio(agree, theirs.derive));
        std::fflush(stdout);
    }
    crypto.close_session();
    return 0;
}

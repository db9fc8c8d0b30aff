#pragma once
// The serialization fuzz target's seeds for the object model's records
// (fuzz/corpus/serialization): each is one envelope of a typical object. They
// double as known answers: each must read to the object it was made from and
// write back to the very same bytes.
//
// With VC_WRITE_OBJECT_SEEDS=1 the seed tests make their seeds again (signed
// and encrypted seeds then differ, as every signature and key does).
#include "object_test_support.h"
#include "support/status_assertions.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

namespace vc::test {

inline std::filesystem::path seed_file(const std::string& name)
{
    return source_dir() / "fuzz/corpus/serialization" / name;
}

inline bool writing_seeds()
{
    const char* value = std::getenv("VC_WRITE_OBJECT_SEEDS");
    return value != nullptr && std::string(value) == "1";
}

inline void write_seed(const std::string& name, vellumcrest_serialized_object& object)
{
    const Bytes bytes = serialize_to_bytes(object);
    std::ofstream out(seed_file(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write seed " + name);
}

inline Bytes read_seed(const std::string& name)
{
    std::ifstream in(seed_file(name), std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads the seed as the object and checks that it writes back unchanged.
template <class T> std::unique_ptr<T> read_back_seed(const std::string& name)
{
    const Bytes stored = read_seed(name);
    EXPECT_FALSE(stored.empty()) << "missing seed " << name;
    std::unique_ptr<T> object;
    EXPECT_TRUE(IsOk(read_envelope(stored, object)));
    if (object) {
        EXPECT_EQ(serialize_to_bytes(*object), stored);
    }
    return object;
}

} // namespace vc::test

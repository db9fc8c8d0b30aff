#pragma once
// The unique ids of objects as the program makes them: documents are named
// by their header text, as the program names them by name and folders;
// other kinds have none. The unique_id callback of the engines under test.
#include "engine/objects/audits/vellumcrest_object_unique_id.h"
#include "support/key_session.h"
#include "support/test_front_end.h"

#include <cstdint>
#include <string>

namespace vc::test {

inline constexpr std::uint32_t kDocument = 1;
inline constexpr std::uint32_t kMessage = 2;

inline void unique_id_of_header(std::uint32_t kind, const vellumcrest_serialized_object& header,
                                vellumcrest_object_unique_id& out)
{
    out.reset();
    if (kind != kDocument)
        return;
    static KeySession session;
    out.calculate(0, session.crypto, {dynamic_cast<const front::Header&>(header).text});
}

inline vellumcrest_object_unique_id document_id(const std::string& name)
{
    vellumcrest_object_unique_id id;
    unique_id_of_header(kDocument, front::Header(name), id);
    return id;
}

} // namespace vc::test

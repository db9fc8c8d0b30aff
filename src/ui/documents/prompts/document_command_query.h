#pragma once
// What a prompt asks the documents controller: whether a document command is
// enabled for one document (not the current selection).
#include <cstdint>

inline constexpr int kEditCommandCode = 23;
inline constexpr int kViewCommandCode = 30;

class DocumentCommandQuery
{
public:
    virtual ~DocumentCommandQuery() = default;
    virtual bool IsCommandEnabledForDocument(std::int64_t object_id, int command_code) = 0;
};

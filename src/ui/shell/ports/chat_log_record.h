#pragma once
// A finished chat as the documents area keeps it: when it ran, who started
// it, who took part, and the transcript (rich text).
#include <cstdint>
#include <string>
#include <vector>

struct ChatLogRecord
{
    std::int64_t start_time = 0;
    std::int64_t end_time = 0;
    std::string creator;
    std::vector<std::string> participants;
    std::string log_text;
};

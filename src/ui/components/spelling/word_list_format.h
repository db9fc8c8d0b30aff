#pragma once
// The built-in word list as the program carries it:
//
// | offset | size | content                                                   |
// |--------|------|-----------------------------------------------------------|
// | 0      | 4    | length of the text in bytes, u32 LE, with its final zero  |
// | 4      | rest | zlib stream (RFC 1950) of the text                        |
//
// The text is a run of words, each followed by one TAB, and ends with one zero
// byte. Words are lower case, unique and in ascending unsigned byte order; the
// searches depend on that order and the loader does not sort. Bytes after the
// last TAB are not a word; an empty piece between two TABs is skipped.
// tools/word_list/make_word_list.cpp writes this format at build time.
#include <cstdint>

inline constexpr std::uint32_t kWordListMaximumTextLength = 8'000'000;
inline constexpr char kWordListSeparator = '\t';
// Where the embedded list sits among the program's Qt resources.
inline constexpr const char* kWordListResourcePath = ":/vellumcrest/word_list.dat";

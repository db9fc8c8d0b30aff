#pragma once
// Helpers for the compound-stream tests: files below a root, a run of the
// constructor stream that keeps its content and metadata, and a restore that
// feeds them to an output stream in chunks.
#include "engine/storage/compound/vellumcrest_compound_input.h"
#include "engine/storage/compound/vellumcrest_compound_output.h"

#include "recording_output_stream.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vc::test::compound {

using Bytes = std::vector<std::uint8_t>;

inline Bytes read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_file(const std::filesystem::path& path, const Bytes& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes text_bytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// What the constructor stream produced.
struct CompoundRun
{
    bool ok = false;
    OutputRecord record;
    Bytes metadata;
    vc::Status failure;
};

inline CompoundRun run_compound(const std::vector<std::string>& paths, const std::string& root,
                                std::uint32_t chunk_size,
                                vc::platform::FileSystem& file_system = vc::platform::real_file_system())
{
    CompoundRun run;
    CompoundFileConstructorInputStream stream(chunk_size, 0, 1, 1, recording_outputs(&run.record), paths, {},
                                              root, file_system);
    run.ok = drive(stream);
    run.failure = stream.failure();
    if (run.ok)
        run.metadata.assign(stream.GetMetadata(), stream.GetMetadata() + stream.GetMetadataSize());
    return run;
}

// Feeds metadata and content to a restore in chunks of `chunk` bytes; false at
// the first refusal (the stream's failure() says why).
inline bool restore(CompoundFileOutputStream& output, const Bytes& metadata, const Bytes& content,
                    std::size_t chunk)
{
    output.SetMetadata(vc::platform::SecureBytes(metadata.data(), metadata.size()));
    for (std::size_t at = 0; at < content.size(); at += chunk) {
        const std::size_t size = std::min(chunk, content.size() - at);
        if (!output.AppendData(content.data() + at, static_cast<std::uint32_t>(size),
                               at + size == content.size())) {
            output.Abort();
            return false;
        }
    }
    if (!output.SetEndOfData()) {
        output.Abort();
        return false;
    }
    return true;
}

// Every entry below a folder, relative, sorted; links are listed, not followed.
inline std::vector<std::string> tree_of(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (auto it = std::filesystem::recursive_directory_iterator(folder);
         it != std::filesystem::recursive_directory_iterator(); ++it)
        names.push_back(std::filesystem::relative(it->path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace vc::test::compound

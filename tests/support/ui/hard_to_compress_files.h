#pragma once
// Empty files with long random names in one folder, whose path lists zlib
// hardly compresses: no name repeats, so each path costs nearly its length.
// A file iterator's stored path list passes the serializer's byte-array
// limit at some 40,000 such files.
#include <cstddef>
#include <string>
#include <vector>

namespace vc::test {

class HardToCompressFiles
{
public:
    // The folder must exist; files are made in it only by MakeFiles.
    explicit HardToCompressFiles(std::string folder);

    // Makes files until the folder holds count of them; all their paths, in
    // the order they were made (the same order every run).
    const std::vector<std::string>& MakeFiles(std::size_t count);

    // File counts whose stored path lists lie within margin (a fraction)
    // below and above limit bytes. The stored length grows linearly with the
    // count, so two small samples of the paths to be made predict it to
    // within a few tenths of a percent.
    struct Counts
    {
        std::size_t under = 0;
        std::size_t over = 0;
    };
    Counts CountsAround(std::size_t limit, double margin);

private:
    // The first count paths of the sequence, made or not.
    std::vector<std::string> NamedPaths(std::size_t count);

    std::string folder_;
    std::vector<std::string> made_paths_;
};

} // namespace vc::test

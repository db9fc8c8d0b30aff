// The delta codec as a command-line program, so that bench_delta can time it
// the same way as the peer tools (xdelta3, zstd --patch-from): whole
// processes that read their inputs from files and write their output to a
// file. Not a benchmark on its own.
//
// usage: bench_delta_driver encode REFERENCE TARGET DELTA [block KiB] [window factor] [minimum copy]
//        bench_delta_driver decode REFERENCE DELTA OUTPUT
// The delta stream goes to DELTA and its metadata block to DELTA.meta.
#include "engine/storage/delta/vellumcrest_delta_constructor_stream.h"
#include "engine/storage/delta/vellumcrest_delta_reconstructor_stream.h"
#include "engine/storage/streams/vellumcrest_data_streams_file_input.h"
#include "engine/vellumcrest_engine.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each run makes one pass over a stream that pulls from two file readers and pushes its results
// through an output array into a stdio file. Encoding and decoding differ in the stream they
// build, but the same loop drives both until the stream reports its end or a chunk fails. Encoding
// then stores the metadata that a later decode must load before it can build its stream. The exit
// code is 0 on success, 1 when processing or the metadata write fails, and 2 for bad usage, an
// output that cannot be opened or empty metadata.
constexpr std::uint32_t kChunk = 65536;

class FileWriter : public OutputStream
{
public:
    explicit FileWriter(std::FILE* file) : file_(file) {}
    // The element size of 1 makes fwrite return a byte count, so a short write compares unequal
    // and is reported as failure.
    bool AppendData(const std::uint8_t* data, std::uint32_t size, bool) override
    {
        return std::fwrite(data, 1, size, file_) == size;
    }
    bool SetEndOfData() override { return true; }
    void Abort() override {}

private:
    // Borrowed: the FilePtr in encode or decode closes it, so that handle must outlive the stream
    // that writes here.
    std::FILE* file_;
};

struct FileCloser
{
    // unique_ptr skips its deleter for a null pointer, so a failed fopen never reaches fclose.
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::unique_ptr<OutputStreamArray> writer(std::FILE* file)
{
    auto outputs = std::make_unique<OutputStreamArray>();
    outputs->push_back(std::make_unique<FileWriter>(file));
    return outputs;
}

std::unique_ptr<FileConstructorInputStream> reader(const std::string& path)
{
    return std::make_unique<FileConstructorInputStream>(kChunk, 0, 0, 0, nullptr, path, vc::platform::File(),
                                                        false);
}

// A stream already at its end succeeds without processing a chunk.
bool drive(InputStream& stream)
{
    while (!stream.IsEndOfData())
        if (!stream.ProcessNextChunk())
            return false;
    return true;
}

int encode(int argc, char** argv)
{
    // Given in KiB and passed on in bytes: an argument of 64 becomes 65536, and the default is
    // 131072.
    const std::uint32_t block =
        argc > 5 ? static_cast<std::uint32_t>(std::stoul(argv[5])) * 1024 : 128 * 1024;
    const auto factor = static_cast<std::uint8_t>(argc > 6 ? std::stoul(argv[6]) : 1);
    const auto minimum_copy = static_cast<std::uint8_t>(argc > 7 ? std::stoul(argv[7]) : 5);
    const FilePtr out(std::fopen(argv[4], "wb"));
    if (!out)
        return 2;
    DeltaComputor computor;
    // Declared after out and computor, so it is destroyed before them and its pointers to both
    // stay valid.
    DeltaConstructorInputStream stream(kChunk, 0, 0, 0, writer(out.get()), block, reader(argv[2]),
                                       reader(argv[3]), &computor, factor, minimum_copy);
    if (!drive(stream))
        return 1;
    const FilePtr meta(std::fopen((std::string(argv[4]) + ".meta").c_str(), "wb"));
    // A failed open short-circuits before fwrite and yields 1.
    return meta && std::fwrite(stream.GetMetadata(), 1, stream.GetMetadataSize(), meta.get()) ==
                       stream.GetMetadataSize()
               ? 0
               : 1;
}

int decode(char** argv)
{
    std::ifstream meta_file(std::string(argv[3]) + ".meta", std::ios::binary);
    const std::vector<std::uint8_t> metadata((std::istreambuf_iterator<char>(meta_file)),
                                             std::istreambuf_iterator<char>());
    const FilePtr out(std::fopen(argv[4], "wb"));
    // A missing .meta file reads as an empty vector, so it is caught here too.
    if (!out || metadata.empty())
        return 2;
    DeltaReconstructor reconstructor;
    // The delta reader comes before the reference reader, the reverse of the command line.
    DeltaReconstructorInputStream stream(kChunk, 0, 0, 0, writer(out.get()), metadata.data(),
                                         static_cast<std::uint32_t>(metadata.size()), reader(argv[3]),
                                         reader(argv[2]), &reconstructor);
    return drive(stream) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    vellumcrest_engine_init();
    if (argc >= 5 && std::strcmp(argv[1], "encode") == 0)
        return encode(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], "decode") == 0)
        return decode(argv);
    std::fprintf(stderr,
                 "usage: %s encode REFERENCE TARGET DELTA [block KiB] [window factor] [minimum copy]\n"
                 "       %s decode REFERENCE DELTA OUTPUT\n",
                 argv[0], argv[0]);
    return 2;
}

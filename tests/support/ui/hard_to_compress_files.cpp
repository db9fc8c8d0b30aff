/*
 * Generates a repeatable sequence of long random paths, creates empty files for its first entries,
 * and estimates how many paths make an encoded block of a given size. Everything rests on
 * NamedPaths giving the same sequence for each call.
 */
#include "support/ui/hard_to_compress_files.h"

#include "ui/backup/iterator/path_block.h"

#include <cmath>
#include <fstream>
#include <random>
#include <stdexcept>

namespace vc::test {

namespace {

constexpr std::size_t kNameLength = 255; // the longest name a Linux file system takes

// Printable ASCII but the separators of local and store paths.
const std::string& NameLetters()
{
    // The range holds 94 characters; without the two separators 92 remain.
    static const std::string letters = [] {
        std::string all;
        for (char c = '!'; c <= '~'; ++c)
            if (c != '/' && c != '\\')
                all.push_back(c);
        return all;
    }();
    return letters;
}

} // namespace

HardToCompressFiles::HardToCompressFiles(std::string folder) : folder_(std::move(folder)) {}

std::vector<std::string> HardToCompressFiles::NamedPaths(std::size_t count)
{
    // A fresh generator with a fixed seed makes a shorter list the beginning of a longer one.
    std::mt19937 random(20260501);
    std::uniform_int_distribution<std::size_t> pick(0, NameLetters().size() - 1);
    std::vector<std::string> paths;
    paths.reserve(count);
    while (paths.size() < count) {
        std::string name(kNameLength, ' ');
        for (char& c : name)
            c = NameLetters()[pick(random)];
        paths.push_back(folder_ + '/' + name);
    }
    return paths;
}

const std::vector<std::string>& HardToCompressFiles::MakeFiles(std::size_t count)
{
    // Going from 10 to 25 files creates only entries 10 to 24. A smaller count creates nothing and
    // returns the full longer list.
    if (count > made_paths_.size()) {
        const std::size_t from = made_paths_.size();
        made_paths_ = NamedPaths(count);
        for (std::size_t i = from; i < count; ++i)
            if (!std::ofstream(made_paths_[i]))
                throw std::runtime_error("cannot make " + made_paths_[i]);
    }
    return made_paths_;
}

HardToCompressFiles::Counts HardToCompressFiles::CountsAround(std::size_t limit, double margin)
{
    constexpr std::size_t kSample = 2000;
    const std::vector<std::string> sample = NamedPaths(2 * kSample);
    const double first =
        static_cast<double>(EncodePathBlock({sample.begin(), sample.begin() + kSample}).size());
    const double second = static_cast<double>(EncodePathBlock(sample).size());
    // The slope between both samples is the cost per path. If 2000 paths took 500,100 bytes and
    // 4000 took 1,000,100, that is 250 each plus 100 fixed; limit 1,000,000 with margin 0.1 then
    // gives 3599 and 4400, rounded outwards.
    const double per_path = (second - first) / kSample;
    const double fixed = first - per_path * kSample;
    const auto count_for = [&](double length) { return (length - fixed) / per_path; };
    return {static_cast<std::size_t>(std::floor(count_for(static_cast<double>(limit) * (1 - margin)))),
            static_cast<std::size_t>(std::ceil(count_for(static_cast<double>(limit) * (1 + margin))))};
}

} // namespace vc::test

#pragma once
// Counts the heap blocks freed through the global operator delete, on any
// thread, that still hold a marker text while a scan is alive. Backed by a
// replacement of the global allocation functions in freed_block_scan.cpp,
// which is why these tests are a program of their own: the other programs
// keep the sanitizers' own operator new and delete.
//
// A test puts the marker into another user's text, runs the code under test
// inside the scan, and expects no freed block to have held the marker: every
// copy of the text was zeroed before it went. What the test itself holds is
// freed after the scan ends.
#include <cstddef>
#include <string_view>

namespace vc::test {

class FreedBlockScan
{
public:
    // The marker is at most kMaxMarker bytes; one scan at a time.
    static constexpr std::size_t kMaxMarker = 64;

    explicit FreedBlockScan(std::string_view marker);
    ~FreedBlockScan();
    FreedBlockScan(const FreedBlockScan&) = delete;
    FreedBlockScan& operator=(const FreedBlockScan&) = delete;

    // Blocks freed so far that held the marker.
    std::size_t blocks_holding_marker() const;
    // Blocks freed so far, to show that the scan saw the code free at all.
    std::size_t blocks_freed() const;
};

} // namespace vc::test

#pragma once
// The window layout every password archive carries for its extractor: seven
// rectangles, then the two pictures as packed device-independent bitmaps.
//   rectangles  7 x (x, y, width, height), 32-bit little-endian each (112 bytes)
//   A u32, first bitmap (A bytes), B u32, second bitmap (B bytes)
// A picture comes as a ".bmp" file image and is turned into a packed bitmap
// (the 40-byte header, the colour table, the pixel rows).
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vc::backup {

struct ArchiveRectangle
{
    std::int32_t x, y, width, height;
};

inline constexpr std::array<ArchiveRectangle, 7> kArchiveLayoutRectangles = {{
    {67, 98, 324, 95},
    {17, 257, 324, 90},
    {45, 369, 66, 21},
    {126, 369, 66, 21},
    {48, 39, 195, 22},
    {168, 99, 65, 21},
    {242, 99, 65, 21},
}};

inline constexpr int kArchiveMainPicture = 110;
inline constexpr int kArchivePhrasePicture = 111;
inline constexpr int kArchiveExtractorImage = 106;

// Loads a resource of the program ("EXE" 106, "RAWBMP" 110 and 111) into out.
using ArchiveResourceLoader =
    std::function<bool(const std::string& type, int id, std::vector<std::uint8_t>& out)>;

// The program's own resources, built into it.
bool LoadBuiltInArchiveResource(const std::string& type, int id, std::vector<std::uint8_t>& out);

// Appends the packed bitmap of a ".bmp" image to out, at most room bytes;
// false for an image that is not one (too short, no "BM", a size field unlike
// the image's, tables beyond its end) or does not fit.
bool LoadRawBitmap(const std::vector<std::uint8_t>& image, std::size_t room, std::vector<std::uint8_t>& out);

// The layout blob from the rectangles and the two pictures; false when a
// picture is missing or not a ".bmp" image.
bool LoadArchiveLayout(const std::array<ArchiveRectangle, 7>& rectangles, int first_picture,
                       int second_picture, const ArchiveResourceLoader& resources,
                       std::vector<std::uint8_t>& out);

} // namespace vc::backup

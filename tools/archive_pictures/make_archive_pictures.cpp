// Draws the password archive's two pictures, the extractor's window
// backgrounds, as 8-bit, 256-colour ".bmp" files: the main window (416 x 445)
// and the secret phrase window (322 x 127), each a gradient with lighter
// panels where the layout's rectangles place the controls. Run at build time:
//   make_archive_pictures <main.bmp> <phrase.bmp>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// Builds each bitmap completely in memory, headers first, then the colour table and the pixel
// rows, and writes it in one go. The sizes and panel rectangles are fixed in main, in pixels from
// the top left corner. Put16 and Put32 fix the byte order, so the files do not depend on the build
// machine.
struct Panel
{
    int x, y, width, height;
};

// Low byte first, as the bitmap format wants; bits above the sixteenth are dropped.
void Put16(std::vector<std::uint8_t>& out, unsigned value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Low half first: 2835, or 0x0B13, becomes 13 0B 00 00.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// Colours 0-127 run from deep to light blue; 128-255 are a pale grey ramp for
// the panels.
std::vector<std::uint8_t> Palette()
{
    std::vector<std::uint8_t> table;
    for (int i = 0; i < 256; ++i) {
        int r, g, b;
        if (i < 128) {
            r = 16 + i / 2;
            g = 40 + i;
            b = 96 + i;
        } else {
            // Runs from 0 to 127, so the ramp ends at pure white, entry 255.
            const int k = i - 128;
            r = 200 + k * 55 / 127;
            g = 206 + k * 49 / 127;
            b = 214 + k * 41 / 127;
        }
        // Bitmap colour entries are stored blue, green, red, then a zero byte.
        table.push_back(static_cast<std::uint8_t>(b));
        table.push_back(static_cast<std::uint8_t>(g));
        table.push_back(static_cast<std::uint8_t>(r));
        table.push_back(0);
    }
    return table;
}

bool WritePicture(const char* path, int width, int height, const std::vector<Panel>& panels)
{
    // Rows are padded to a multiple of four bytes: 322 becomes 324, 416 stays.
    const int stride = (width + 3) / 4 * 4;
    const std::vector<std::uint8_t> palette = Palette();
    // 14 + 40 + 1024 = 1078 bytes before the first pixel.
    const std::uint32_t pixels_offset = 14 + 40 + static_cast<std::uint32_t>(palette.size());
    const std::uint32_t file_size = pixels_offset + static_cast<std::uint32_t>(stride * height);
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    Put32(out, file_size);
    Put32(out, 0);
    Put32(out, pixels_offset);
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(width));
    Put32(out, static_cast<std::uint32_t>(height));
    Put16(out, 1);
    Put16(out, 8);
    Put32(out, 0);
    Put32(out, static_cast<std::uint32_t>(stride * height));
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 256);
    Put32(out, 0);
    out.insert(out.end(), palette.begin(), palette.end());
    // Rows are stored bottom-up.
    for (int row = height - 1; row >= 0; --row) {
        for (int x = 0; x < stride; ++x) {
            // Light at the top, deep at the bottom: 127 in row 0, down to 1 in the last, within
            // the blue half.
            std::uint8_t colour = static_cast<std::uint8_t>(127 - row * 127 / height);
            for (const Panel& panel : panels) {
                // Panels reach two pixels beyond their rectangle on every side.
                if (x >= panel.x - 2 && x < panel.x + panel.width + 2 && row >= panel.y - 2 &&
                    row < panel.y + panel.height + 2)
                    colour = static_cast<std::uint8_t>(255 - (row - panel.y + 2) * 40 / (panel.height + 4));
            }
            out.push_back(x < width ? colour : 0);
        }
    }
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // Closing comes first so that it happens even after a short write, and its failure counts too.
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: make_archive_pictures <main.bmp> <phrase.bmp>\n", stderr);
        return 2;
    }
    // Stored before the test, so the second picture is tried even if the first fails.
    const bool main_written = WritePicture(
        argv[1], 416, 445, {{67, 98, 324, 95}, {17, 257, 324, 90}, {45, 369, 66, 21}, {126, 369, 66, 21}});
    const bool phrase_written =
        WritePicture(argv[2], 322, 127, {{48, 39, 195, 22}, {168, 99, 65, 21}, {242, 99, 65, 21}});
    return main_written && phrase_written ? 0 : 1;
}

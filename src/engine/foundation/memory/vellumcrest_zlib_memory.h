#pragma once
// Memory for zlib states that hold secrets: zlib keeps the bytes it
// compresses or inflates in its window and buffers, so every block it frees
// is overwritten with zeros first. Set both on a z_stream before its init.
#include <zlib.h>

voidpf WipingZlibAlloc(voidpf opaque, uInt items, uInt size);
void WipingZlibFree(voidpf opaque, voidpf address);

// Points the stream's allocator at the two functions above.
inline void UseWipingZlibMemory(z_stream& stream)
{
    stream.zalloc = WipingZlibAlloc;
    stream.zfree = WipingZlibFree;
    stream.opaque = Z_NULL;
}

#include "allocator_tuning.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ptgx {

void KeepConversionBuffersForReuse()
{
#if defined(__GLIBC__)
    // By default glibc serves blocks from 128 KiB up (a strip of rows, libjpeg's and
    // zlib's buffers) with mmap and unmaps them when freed, and gives the top of the
    // heap back when 128 KiB of it are free. Fixed thresholds keep such blocks in the
    // heap and up to 64 MiB of it free for reuse; images held whole (larger) are still
    // mapped and unmapped on their own.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

} // namespace ptgx

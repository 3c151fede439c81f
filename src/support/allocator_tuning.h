#pragma once
// How the C library's allocator treats the buffers of one conversion after another.

namespace ptgx {

// Called once at start of a program that converts many files: freed blocks of up to
// 32 MiB stay in the process for the next file instead of going back to the kernel
// and being faulted in again, page by page, for every file.
void KeepConversionBuffersForReuse();

} // namespace ptgx

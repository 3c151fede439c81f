// libjpeg keeps every DCT coefficient of an image when it optimises Huffman tables and
// when it reads a file of several scans. Its memory manager takes those arrays from
// malloc, whose pages the kernel then faults in 4 KiB at a time: some 4,700 faults for
// a 6 MP photo, a third of the time of a JPG-to-JPG conversion. These replace the
// manager's block-array methods and keep the arrays in LargeBuffers (huge pages).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "formats/jpeg/jpeg_glue.h"

namespace pixmorph {

class JpegBlockArrays {
 public:
  JpegBlockArrays();
  ~JpegBlockArrays();
  JpegBlockArrays(const JpegBlockArrays&) = delete;
  JpegBlockArrays& operator=(const JpegBlockArrays&) = delete;

  // Serves the block arrays `cinfo` asks for from now on; takes its client_data.
  // This object must outlive the image's coding. Arrays count against the manager's
  // max_memory_to_use when set, refused with JERR_NO_BACKING_STORE as libjpeg does.
  void install(j_common_ptr cinfo);

 private:
  struct Array;

  static jvirt_barray_ptr request(j_common_ptr cinfo, int poolId, boolean preZero,
                                  JDIMENSION blocksPerRow, JDIMENSION rows, JDIMENSION maxAccess);
  static void realize(j_common_ptr cinfo);
  static JBLOCKARRAY access(j_common_ptr cinfo, jvirt_barray_ptr handle, JDIMENSION startRow,
                            JDIMENSION rowCount, boolean writable);
  static JpegBlockArrays& of(j_common_ptr cinfo);

  std::vector<std::unique_ptr<Array>> arrays_;
  void (*libjpegRealize_)(j_common_ptr) = nullptr;
};

}  // namespace pixmorph

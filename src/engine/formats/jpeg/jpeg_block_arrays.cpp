/*
 * Replaces libjpeg's virtual coefficient-array manager with one that keeps every block array in
 * memory in a LargeBuffer. install() must run before libjpeg requests any block array: it points
 * client_data at this object and swaps in request, realize and access. request() only records
 * sizes. realize() first calls libjpeg's own realize and then allocates each array not yet
 * allocated. access() hands out row pointers under libjpeg's rules on which rows have been
 * written.
 */
#include "formats/jpeg/jpeg_block_arrays.h"

#include <cstring>
#include <new>

#include "memory/large_buffer.h"

namespace pixmorph {

// Rows before firstUndefinedRow have been handed out for writing. blocks stays empty until
// realize().
struct JpegBlockArrays::Array {
  Array(JDIMENSION blocksPerRow, JDIMENSION rows, JDIMENSION maxAccess, bool preZero)
      : blocksPerRow(blocksPerRow), rows(rows), maxAccess(maxAccess), preZero(preZero) {}
  JDIMENSION blocksPerRow;
  JDIMENSION rows;
  JDIMENSION maxAccess;
  bool preZero;
  JDIMENSION firstUndefinedRow = 0;
  LargeBuffer blocks;
  std::vector<JBLOCKROW> rowPointers;
};

JpegBlockArrays::JpegBlockArrays() = default;
JpegBlockArrays::~JpegBlockArrays() = default;

void JpegBlockArrays::install(j_common_ptr cinfo) {
  // client_data is taken over, so the caller must not use it for anything else, and this object
  // must outlive the decoder's use of these hooks.
  cinfo->client_data = this;
  libjpegRealize_ = cinfo->mem->realize_virt_arrays;
  cinfo->mem->request_virt_barray = &JpegBlockArrays::request;
  cinfo->mem->realize_virt_arrays = &JpegBlockArrays::realize;
  cinfo->mem->access_virt_barray = &JpegBlockArrays::access;
}

JpegBlockArrays& JpegBlockArrays::of(j_common_ptr cinfo) {
  return *static_cast<JpegBlockArrays*>(cinfo->client_data);
}

// These run inside libjpeg: errors leave through ERREXIT (a longjmp), so nothing
// with a destructor may be alive at that point, and no exception may escape.
jvirt_barray_ptr JpegBlockArrays::request(j_common_ptr cinfo, int poolId, boolean preZero,
                                          JDIMENSION blocksPerRow, JDIMENSION rows,
                                          JDIMENSION maxAccess) {
  // Only JPOOL_IMAGE arrays are accepted. Each one stays in arrays_ until this object is
  // destroyed.
  if (poolId != JPOOL_IMAGE) ERREXIT1(cinfo, JERR_BAD_POOL_ID, poolId);
  Array* array = nullptr;
  try {
    auto& arrays = of(cinfo).arrays_;
    arrays.push_back(std::make_unique<Array>(blocksPerRow, rows, maxAccess, preZero != 0));
    array = arrays.back().get();
  } catch (const std::bad_alloc&) {
  }
  // The error is raised after the try block has ended, so the longjmp leaves no C++ handler or
  // destructor behind.
  if (!array) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
  return reinterpret_cast<jvirt_barray_ptr>(array);
}

void JpegBlockArrays::realize(j_common_ptr cinfo) {
  JpegBlockArrays& self = of(cinfo);
  self.libjpegRealize_(cinfo);  // its own sample arrays, if any

  // Only arrays not yet allocated are counted, so a later realize adds just the new ones. For
  // example, 128 blocks by 96 rows of 128-byte JBLOCKs count 1,572,864 bytes.
  size_t total = 0;
  for (const auto& array : self.arrays_)
    if (!array->blocks.data()) total += size_t{array->blocksPerRow} * array->rows * sizeof(JBLOCK);
  const long limit = cinfo->mem->max_memory_to_use;
  if (limit > 0 && total > static_cast<size_t>(limit)) ERREXIT(cinfo, JERR_NO_BACKING_STORE);

  bool failed = false;
  try {
    for (auto& array : self.arrays_) {
      if (array->blocks.data()) continue;
      const size_t rowBytes = size_t{array->blocksPerRow} * sizeof(JBLOCK);
      array->blocks = LargeBuffer(rowBytes * array->rows);
      array->rowPointers.resize(array->rows);
      for (JDIMENSION y = 0; y < array->rows; ++y)
        array->rowPointers[y] =
            reinterpret_cast<JBLOCKROW>(array->blocks.data() + size_t{y} * rowBytes);
    }
  } catch (const std::bad_alloc&) {
    failed = true;
  }
  if (failed) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 2);
}

// As libjpeg's own: rows come into being in order as they are written; a reader
// may look ahead only into an array that starts out zero.
JBLOCKARRAY JpegBlockArrays::access(j_common_ptr cinfo, jvirt_barray_ptr handle,
                                    JDIMENSION startRow, JDIMENSION rowCount, boolean writable) {
  Array& array = *reinterpret_cast<Array*>(handle);
  const JDIMENSION endRow = startRow + rowCount;
  // endRow < startRow catches an unsigned wrap of startRow + rowCount.
  if (endRow < startRow || endRow > array.rows || rowCount > array.maxAccess ||
      !array.blocks.data())
    ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
  // Example: with firstUndefinedRow at 4, reading rows 6 to 8 of a preZero array whose buffer is
  // not known to be zero clears rows 6 and 7 and leaves firstUndefinedRow at 4. Writing rows 4 to
  // 8 then moves it to 8.
  if (array.firstUndefinedRow < endRow) {
    JDIMENSION undefinedRow = array.firstUndefinedRow;
    // A write that starts past the first undefined row would leave unwritten rows in between, so
    // it fails; a read instead goes on from startRow.
    if (undefinedRow < startRow) {
      if (writable) ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
      undefinedRow = startRow;
    }
    if (writable) array.firstUndefinedRow = endRow;
    // Rows past the first undefined one were never written: a fresh mapping is zero.
    if (array.preZero && !array.blocks.startsZeroed()) {
      const size_t rowBytes = size_t{array.blocksPerRow} * sizeof(JBLOCK);
      std::memset(array.rowPointers[undefinedRow], 0, rowBytes * (endRow - undefinedRow));
    } else if (!writable) {
      ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
    }
  }
  return array.rowPointers.data() + startRow;
}

}  // namespace pixmorph

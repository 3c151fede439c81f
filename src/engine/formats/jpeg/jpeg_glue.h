// libjpeg reports fatal errors through error_exit, which must not return. We jump
// back with longjmp into small C-style functions (jpeg_glue.cpp) that hold no C++
// objects, so no destructor is ever skipped; they return false and the message.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

namespace pixmorph {

struct JpegErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  int messageCode;
  bool prematureEnd;   // the data ran out before the image was complete
  bool imageComplete;  // every row is read: the end of the file may come now
};

// messageCodes of a decoder stopped for reading more scans than allowed, and for
// work beyond what the file's size allows.
inline constexpr int kJpegTooManyScans = -2;
inline constexpr int kJpegTooMuchWork = -3;

// Where arithmetic-coded data ends. libjpeg's arithmetic decoder, on meeting a
// marker, goes on as if zero bytes followed, without a warning: that is how every
// encoder ends a segment (its trailing zero bytes are left out), so a segment cut
// short and given an end marker decodes to garbage silently. What an encoder left
// out costs the decoder few bytes (zeros decode as the likeliest decisions, a long
// flat stretch a few bits); a cut segment's missing part costs it far more. So once
// the marker is met, the decoder is handed counted zero bytes of ours instead, and
// a segment that takes more of them than any encoder leaves out is refused as cut
// short.
struct JpegArithEndCheck {
  boolean (*libjpegDecodeMcu)(j_decompress_ptr, JBLOCKROW*);
  int scan;
  uint64_t mcusInScan;
  uint64_t zerosGiven;       // in this restart interval
  uint64_t mcusAfterMarker;  // decoded on our zeros in this restart interval
};

// Watches a decoder through libjpeg's progress hook, which it calls before every
// row of MCUs it decodes and before every scan: stops it past `maxScans` scans, or
// once the work counted passes `maxWork` (a block of one component passed over by a
// scan, or turned into pixels, is one unit), so that a small file of many (empty)
// scans over a huge image cannot keep it busy for minutes; and checks where the
// data of arithmetic-coded scans ends.
struct JpegDecodeWatch {
  jpeg_progress_mgr pub;
  int maxScans;
  uint64_t maxWork;
  uint64_t work;
  int countedScan;
  JpegArithEndCheck arithEnd;
};

// `work` starts at what turning the image into pixels costs; the scans add theirs.
void installJpegDecodeWatch(jpeg_decompress_struct* d, JpegDecodeWatch* watch, int maxScans,
                            uint64_t maxWork, uint64_t work);
// Blocks of every component of the frame (valid once the header is read), and of the
// components of the current scan.
uint64_t jpegFrameBlocks(const jpeg_decompress_struct& d);
uint64_t jpegScanBlocks(const jpeg_decompress_struct& d);
// Puts the end check in front of the arithmetic decoder's MCU decoding, for the scan
// now starting (libjpeg sets that method again for every progressive scan).
void watchArithmeticEnd(jpeg_decompress_struct* d, JpegArithEndCheck* check);

// Reads the compressed data from a file in large pieces. libjpeg's own stdio source
// reads 4 KiB at a time, and its Huffman decoder takes a slower path near the end of
// every piece (the last 512 bytes), so an eighth of the data went the slow way.
struct JpegFileSource {
  static constexpr size_t kBufferBytes = 64u << 10;
  jpeg_source_mgr pub;
  FILE* file;
  bool startOfFile;
  bool givingZeros;  // after an arithmetic-coded segment's marker (JpegArithEndCheck)
  JOCTET buffer[kBufferBytes];
};

void installJpegErrors(jpeg_common_struct* cinfo, JpegErrorManager* errors);

// Decompression steps; each returns false after a libjpeg error.
bool jpegCreateDecompress(jpeg_decompress_struct* d, JpegErrorManager* e);
bool jpegReadHeader(jpeg_decompress_struct* d, JpegErrorManager* e, JpegFileSource* source,
                    FILE* in);
bool jpegStartDecompress(jpeg_decompress_struct* d, JpegErrorManager* e);
bool jpegReadScanlines(jpeg_decompress_struct* d, JpegErrorManager* e, JSAMPARRAY rows,
                       JDIMENSION max, JDIMENSION* got);
bool jpegReadRawData(jpeg_decompress_struct* d, JpegErrorManager* e, JSAMPIMAGE planes,
                     JDIMENSION max, JDIMENSION* got);
// Reads what follows the last scan up to the end marker.
bool jpegFinishDecompress(jpeg_decompress_struct* d, JpegErrorManager* e);
bool jpegReadIcc(jpeg_decompress_struct* d, JpegErrorManager* e, JOCTET** icc, unsigned* len);

// Compression steps.
bool jpegCreateCompress(jpeg_compress_struct* c, JpegErrorManager* e);
bool jpegSetDefaults(jpeg_compress_struct* c, JpegErrorManager* e, FILE* out, int quality);
bool jpegStartCompress(jpeg_compress_struct* c, JpegErrorManager* e, bool rawData);
bool jpegWriteMarker(jpeg_compress_struct* c, JpegErrorManager* e, int marker, const JOCTET* data,
                     unsigned len);
bool jpegWriteIcc(jpeg_compress_struct* c, JpegErrorManager* e, const JOCTET* data, unsigned len);
bool jpegWriteScanlines(jpeg_compress_struct* c, JpegErrorManager* e, JSAMPARRAY rows,
                        JDIMENSION count);
bool jpegWriteRawData(jpeg_compress_struct* c, JpegErrorManager* e, JSAMPIMAGE planes,
                      JDIMENSION count);
bool jpegFinishCompress(jpeg_compress_struct* c, JpegErrorManager* e);

}  // namespace pixmorph

// libjpeg reports fatal errors through error_exit, which must not return. We jump
// back with longjmp into small C-style functions (jpeg_glue.cpp) that hold no C++
// objects, so no destructor is ever skipped; they return false and the message.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

namespace pixmorph {

struct JpegErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  int messageCode;
  bool prematureEnd;  // the data ran out before the image was complete
};

// messageCode of a decoder stopped for reading more scans than allowed.
inline constexpr int kJpegTooManyScans = -2;

// Counts the scans a decoder reads and stops it past `maxScans`, so that a small
// file of many (empty) scans cannot keep it passing over the whole image for minutes.
struct JpegScanLimit {
  jpeg_progress_mgr pub;
  int maxScans;
};

void installJpegScanLimit(jpeg_decompress_struct* d, JpegScanLimit* limit, int maxScans);

// Reads the compressed data from a file in large pieces. libjpeg's own stdio source
// reads 4 KiB at a time, and its Huffman decoder takes a slower path near the end of
// every piece (the last 512 bytes), so an eighth of the data went the slow way.
struct JpegFileSource {
  static constexpr size_t kBufferBytes = 64u << 10;
  jpeg_source_mgr pub;
  FILE* file;
  bool startOfFile;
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

/*
 * Wraps each libjpeg call of a decode or an encode in a function that sets its own setjmp point
 * before calling libjpeg, and returns false when onError or onMessage jumps back, leaving the
 * reason in the JpegErrorManager. installJpegErrors must run before any wrapper; the two create
 * functions call it. The file source feeds data in 64 KiB pieces, or counted zeros once
 * givingZeros is set. The progress hook counts scans and work units so that an oversized decode
 * stops early.
 */
#include "formats/jpeg/jpeg_glue.h"

#include <cstdio>
#include <cstring>

#include <jpegint.h>

namespace pixmorph {
namespace {

// Stands in for libjpeg's error_exit, which must not return: it formats the message, keeps the
// code and jumps to the wrapper now running. The cast relies on pub being the first member of
// JpegErrorManager.
void onError(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->message);
  e->messageCode = cinfo->err->msg_code;
  longjmp(e->jump, 1);
}

// Bytes an arithmetic-coded segment may leave unread before its marker: the last
// of the encoder's final flush. More means the decoder finished the image long
// before its data did, as when the end of a file has been overwritten with zeros
// (which decode as the likeliest decisions, a few bits a row).
constexpr int kArithmeticUnreadBytes = 16;

// is_decompressor is tested first, so a compressor is never read as a j_decompress_ptr.
bool isArithmeticDecoder(j_common_ptr cinfo) {
  return cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->arith_code;
}

// Negative levels are warnings; zero and above are trace messages, which are dropped without
// counting.
void onMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace messages
  cinfo->err->num_warnings++;
  // Other warnings are kept quiet; running out of data ends the decoding at once,
  // whether the file ends or a marker comes before the entropy-coded data is
  // complete (a cut file with an end marker appended, an empty scan), since libjpeg
  // would otherwise fill the rest of the image with grey and go on.
  auto* e = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  const int code = cinfo->err->msg_code;
  // Example: JWRN_EXTRANEOUS_DATA in an arithmetic scan with 20 unread bytes exceeds 16, so it
  // counts as data missing; with 10 unread bytes it is an encoder's flush and stays a quiet
  // warning. End of file is tolerated only after jpegFinishDecompress has set imageComplete.
  const bool dataMissing = (code == JWRN_JPEG_EOF && !e->imageComplete) ||
                           code == JWRN_HIT_MARKER ||
                           (code == JWRN_EXTRANEOUS_DATA && isArithmeticDecoder(cinfo) &&
                            cinfo->err->msg_parm.i[0] > kArithmeticUnreadBytes);
  // A bad arithmetic code stops libjpeg decoding the segment: the rest stays grey.
  if (dataMissing || code == JWRN_ARITH_BAD_CODE) {
    // A bad arithmetic code also stops here, but with prematureEnd false, which tells it apart
    // from a cut file.
    e->prematureEnd = dataMissing;
    (*cinfo->err->format_message)(cinfo, e->message);
    e->messageCode = code;
    longjmp(e->jump, 1);
  }
}

// libjpeg calls this many times within each scan. countedScan holds the scan already charged, so a
// scan's blocks are added to work only once, and no scan is charged after the end marker.
void onProgress(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  auto* watch = reinterpret_cast<JpegDecodeWatch*>(cinfo->progress);
  auto* e = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  // Example: with maxScans 100, the call that first sees scan 101 jumps out.
  if (d->input_scan_number > watch->maxScans) {
    e->messageCode = kJpegTooManyScans;
    longjmp(e->jump, 1);
  }
  if (d->input_scan_number != watch->countedScan && !d->inputctl->eoi_reached) {
    watch->countedScan = d->input_scan_number;
    watch->work += jpegScanBlocks(*d);
    if (watch->work > watch->maxWork) {
      e->messageCode = kJpegTooMuchWork;
      longjmp(e->jump, 1);
    }
  }
  // Run on every call because libjpeg sets the MCU decoder again for each progressive scan.
  if (d->arith_code) watchArithmeticEnd(d, &watch->arithEnd);
}

void initSource(j_decompress_ptr) {}

// While givingZeros is set, this hands out the same 4096 zero bytes again and again and adds each
// piece to zerosGiven, so the end check can weigh how much a segment took past its marker.
boolean fillSource(j_decompress_ptr d) {
  auto* source = reinterpret_cast<JpegFileSource*>(d->src);
  if (source->givingZeros) {  // more zeros after a marker, counted as given
    static constexpr JOCTET kZeros[4096] = {};
    reinterpret_cast<JpegDecodeWatch*>(d->progress)->arithEnd.zerosGiven += sizeof kZeros;
    source->pub.next_input_byte = kZeros;
    source->pub.bytes_in_buffer = sizeof kZeros;
    return TRUE;
  }
  size_t bytes = std::fread(source->buffer, 1, JpegFileSource::kBufferBytes, source->file);
  // No bytes on the first read is fatal. Later, the WARNMS goes to onMessage, which jumps out
  // unless imageComplete, so the appended end marker is reached only after every row is read.
  if (bytes == 0) {
    if (source->startOfFile) ERREXIT(d, JERR_INPUT_EMPTY);
    WARNMS(d, JWRN_JPEG_EOF);
    // An end marker where the data ends, as libjpeg's own sources do.
    source->buffer[0] = 0xFF;
    source->buffer[1] = JPEG_EOI;
    bytes = 2;
  }
  source->pub.next_input_byte = source->buffer;
  source->pub.bytes_in_buffer = bytes;
  source->startOfFile = false;
  return TRUE;
}

// Skips across refills. Example: with 100 bytes buffered, skipping 70,000 uses those 100, refills
// 65,536 and uses them all, refills again, then advances 4,364. At the end of the file a refill
// supplies an end marker or jumps out.
void skipSource(j_decompress_ptr d, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* source = d->src;
  while (count > static_cast<long>(source->bytes_in_buffer)) {
    count -= static_cast<long>(source->bytes_in_buffer);
    (*source->fill_input_buffer)(d);
  }
  source->next_input_byte += count;
  source->bytes_in_buffer -= static_cast<size_t>(count);
}

void termSource(j_decompress_ptr) {}

}  // namespace

// jpeg_std_error fills in libjpeg's defaults first; only error_exit and emit_message are replaced.
// The flags are reset, so a reused manager starts clean.
void installJpegErrors(jpeg_common_struct* cinfo, JpegErrorManager* errors) {
  cinfo->err = jpeg_std_error(&errors->pub);
  errors->pub.error_exit = onError;
  errors->pub.emit_message = onMessage;
  errors->message[0] = 0;
  errors->messageCode = 0;
  errors->prematureEnd = false;
  errors->imageComplete = false;
}

// Zeroing the whole watch also zeroes countedScan and the arithmetic end check.
void installJpegDecodeWatch(jpeg_decompress_struct* d, JpegDecodeWatch* watch, int maxScans,
                            uint64_t maxWork, uint64_t work) {
  *watch = {};
  watch->pub.progress_monitor = onProgress;
  watch->maxScans = maxScans;
  watch->maxWork = maxWork;
  watch->work = work;
  d->progress = &watch->pub;
}

// Widening to uint64_t before multiplying keeps large frames from overflowing JDIMENSION.
uint64_t jpegFrameBlocks(const jpeg_decompress_struct& d) {
  uint64_t blocks = 0;
  for (int ci = 0; ci < d.num_components; ++ci)
    blocks += uint64_t{d.comp_info[ci].width_in_blocks} * d.comp_info[ci].height_in_blocks;
  return blocks;
}

uint64_t jpegScanBlocks(const jpeg_decompress_struct& d) {
  uint64_t blocks = 0;
  for (int i = 0; i < d.comps_in_scan; ++i)
    blocks += uint64_t{d.cur_comp_info[i]->width_in_blocks} * d.cur_comp_info[i]->height_in_blocks;
  return blocks;
}

// The setjmp comes after installJpegErrors, since jpeg_create_decompress may already report an
// error through onError.
bool jpegCreateDecompress(jpeg_decompress_struct* d, JpegErrorManager* e) {
  installJpegErrors(reinterpret_cast<j_common_ptr>(d), e);
  if (setjmp(e->jump)) return false;
  jpeg_create_decompress(d);
  return true;
}

bool jpegReadHeader(jpeg_decompress_struct* d, JpegErrorManager* e, JpegFileSource* source,
                    FILE* in) {
  if (setjmp(e->jump)) return false;
  source->pub.init_source = initSource;
  source->pub.fill_input_buffer = fillSource;
  source->pub.skip_input_data = skipSource;
  source->pub.resync_to_restart = jpeg_resync_to_restart;
  source->pub.term_source = termSource;
  source->pub.bytes_in_buffer = 0;
  source->pub.next_input_byte = nullptr;
  source->file = in;
  source->startOfFile = true;
  source->givingZeros = false;
  d->src = &source->pub;
  // APP1, APP2, APP13 and APP14 segments are kept whole, up to 0xFFFF bytes each, so metadata and
  // the ICC profile can be read after the header.
  jpeg_save_markers(d, JPEG_APP0 + 1, 0xFFFF);
  jpeg_save_markers(d, JPEG_APP0 + 2, 0xFFFF);
  jpeg_save_markers(d, JPEG_APP0 + 13, 0xFFFF);
  jpeg_save_markers(d, JPEG_APP0 + 14, 0xFFFF);
  // TRUE makes a stream holding only tables an error rather than a result.
  jpeg_read_header(d, TRUE);
  return true;
}

bool jpegStartDecompress(jpeg_decompress_struct* d, JpegErrorManager* e) {
  if (setjmp(e->jump)) return false;
  jpeg_start_decompress(d);
  return true;
}

bool jpegReadScanlines(jpeg_decompress_struct* d, JpegErrorManager* e, JSAMPARRAY rows,
                       JDIMENSION max, JDIMENSION* got) {
  if (setjmp(e->jump)) return false;
  *got = jpeg_read_scanlines(d, rows, max);
  return true;
}

bool jpegReadRawData(jpeg_decompress_struct* d, JpegErrorManager* e, JSAMPIMAGE planes,
                     JDIMENSION max, JDIMENSION* got) {
  if (setjmp(e->jump)) return false;
  *got = jpeg_read_raw_data(d, planes, max);
  return true;
}

// Set before finishing, so an end of file met while reading past the last scan stays a quiet
// warning.
bool jpegFinishDecompress(jpeg_decompress_struct* d, JpegErrorManager* e) {
  if (setjmp(e->jump)) return false;
  e->imageComplete = true;
  jpeg_finish_decompress(d);
  return true;
}

bool jpegReadIcc(jpeg_decompress_struct* d, JpegErrorManager* e, JOCTET** icc, unsigned* len) {
  if (setjmp(e->jump)) return false;
  // With no profile, the outputs are set to null and 0 and the call still succeeds.
  if (!jpeg_read_icc_profile(d, icc, len)) {
    *icc = nullptr;
    *len = 0;
  }
  return true;
}

bool jpegCreateCompress(jpeg_compress_struct* c, JpegErrorManager* e) {
  installJpegErrors(reinterpret_cast<j_common_ptr>(c), e);
  if (setjmp(e->jump)) return false;
  jpeg_create_compress(c);
  return true;
}

bool jpegSetDefaults(jpeg_compress_struct* c, JpegErrorManager* e, FILE* out, int quality) {
  if (setjmp(e->jump)) return false;
  // The destination and defaults must be in place before the quality is set; TRUE keeps the
  // quantisation values within the baseline range.
  jpeg_stdio_dest(c, out);
  jpeg_set_defaults(c);
  jpeg_set_quality(c, quality, TRUE);
  return true;
}

bool jpegStartCompress(jpeg_compress_struct* c, JpegErrorManager* e, bool rawData) {
  if (setjmp(e->jump)) return false;
  // Set before jpeg_start_compress, which reads it when starting; TRUE there writes every table.
  c->raw_data_in = rawData ? TRUE : FALSE;
  jpeg_start_compress(c, TRUE);
  return true;
}

bool jpegWriteMarker(jpeg_compress_struct* c, JpegErrorManager* e, int marker, const JOCTET* data,
                     unsigned len) {
  if (setjmp(e->jump)) return false;
  jpeg_write_marker(c, marker, data, len);
  return true;
}

bool jpegWriteIcc(jpeg_compress_struct* c, JpegErrorManager* e, const JOCTET* data, unsigned len) {
  if (setjmp(e->jump)) return false;
  jpeg_write_icc_profile(c, data, len);
  return true;
}

bool jpegWriteScanlines(jpeg_compress_struct* c, JpegErrorManager* e, JSAMPARRAY rows,
                        JDIMENSION count) {
  if (setjmp(e->jump)) return false;
  JDIMENSION done = 0;
  while (done < count) done += jpeg_write_scanlines(c, rows + done, count - done);
  return true;
}

bool jpegWriteRawData(jpeg_compress_struct* c, JpegErrorManager* e, JSAMPIMAGE planes,
                      JDIMENSION count) {
  if (setjmp(e->jump)) return false;
  jpeg_write_raw_data(c, planes, count);
  return true;
}

bool jpegFinishCompress(jpeg_compress_struct* c, JpegErrorManager* e) {
  if (setjmp(e->jump)) return false;
  jpeg_finish_compress(c);
  return true;
}

}  // namespace pixmorph

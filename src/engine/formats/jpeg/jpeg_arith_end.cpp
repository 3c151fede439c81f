// The end check of arithmetic-coded segments (see JpegArithEndCheck).
#include "formats/jpeg/jpeg_glue.h"

#include <jpegint.h>

namespace pixmorph {
namespace {

// Zero bytes a segment may take after its marker: what an encoder leaves out, with
// room to spare. That is a few bytes for the last blocks the decoder had read ahead,
// then next to nothing: a flat stretch, once the decoder's statistics have settled
// on it, takes a byte for tens of thousands of blocks. The missing part of a cut
// segment takes hundreds of bytes in its first few hundred blocks.
constexpr uint64_t kZerosLeftOutAtFirst = 64;
constexpr uint64_t kMcusPerZeroLeftOut = 256;

// Zeros handed to the decoder in one piece; it takes them through fillSource beyond that.
constexpr JOCTET kZeros[4096] = {};

JpegArithEndCheck& checkOf(j_decompress_ptr d) {
  return reinterpret_cast<JpegDecodeWatch*>(d->progress)->arithEnd;
}

// Runs inside libjpeg: leaves through longjmp, so it holds nothing with a destructor.
boolean checkedDecodeMcu(j_decompress_ptr d, JBLOCKROW* mcu) {
  JpegArithEndCheck& check = checkOf(d);
  if (d->input_scan_number != check.scan) {
    check.scan = d->input_scan_number;
    check.mcusInScan = 0;
    check.zerosGiven = 0;
    check.mcusAfterMarker = 0;
  }
  // The decoder reads the restart marker itself at the start of an interval's
  // first MCU; it must see the marker it met, which starts the count anew.
  const bool restartsHere = d->restart_interval != 0 && check.mcusInScan != 0 &&
                            check.mcusInScan % d->restart_interval == 0;
  ++check.mcusInScan;
  const int marker = d->unread_marker;
  if (marker == 0 || restartsHere) {
    if (restartsHere) check.zerosGiven = check.mcusAfterMarker = 0;
    return check.libjpegDecodeMcu(d, mcu);
  }

  auto* source = reinterpret_cast<JpegFileSource*>(d->src);
  const JOCTET* nextByte = source->pub.next_input_byte;
  const size_t bytesLeft = source->pub.bytes_in_buffer;
  d->unread_marker = 0;
  source->givingZeros = true;
  source->pub.next_input_byte = kZeros;
  source->pub.bytes_in_buffer = sizeof kZeros;
  check.zerosGiven += sizeof kZeros;
  const boolean done = check.libjpegDecodeMcu(d, mcu);
  check.zerosGiven -= source->pub.bytes_in_buffer;
  source->givingZeros = false;
  source->pub.next_input_byte = nextByte;
  source->pub.bytes_in_buffer = bytesLeft;
  d->unread_marker = marker;
  ++check.mcusAfterMarker;
  uint64_t zerosLeftOut = kZerosLeftOutAtFirst + check.mcusAfterMarker / kMcusPerZeroLeftOut;
  // A DC refinement scan codes one bit a block at even odds, flat or not.
  if (d->Ss == 0 && d->Ah != 0) zerosLeftOut += check.mcusAfterMarker * d->blocks_in_MCU / 8;
  if (check.zerosGiven > zerosLeftOut) {
    auto* e = reinterpret_cast<JpegErrorManager*>(d->err);
    e->prematureEnd = true;
    longjmp(e->jump, 1);
  }
  return done;
}

}  // namespace

void watchArithmeticEnd(jpeg_decompress_struct* d, JpegArithEndCheck* check) {
  if (!d->entropy || d->entropy->decode_mcu == checkedDecodeMcu) return;
  check->libjpegDecodeMcu = d->entropy->decode_mcu;
  d->entropy->decode_mcu = checkedDecodeMcu;
}

}  // namespace pixmorph

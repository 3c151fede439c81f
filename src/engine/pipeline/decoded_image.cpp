/*
 * Decodes one input a single time and keeps it so that many encodes can run from it. A YCbCr JPEG
 * that needs no turning keeps its decoder in PendingDecode; its planes are then decoded pass by
 * pass by whichever thread claims decodingClaimed_ first. Each finished pass is published under
 * progressMutex_, and encodes block in awaitPasses until the rows they need exist. Any other input
 * is decoded whole into packed pixels in the constructor. An image too large for the budget sets
 * convertEach_, and every encode then calls convertFile. Failures are stored in failure_ and
 * rethrown by encode.
 */
#include "pipeline/decoded_image.h"

#include <algorithm>

#include "pipeline/convert.h"
#include "input/input_file.h"
#include "base/error.h"
#include "rows/held_image_source.h"
#include "formats/jpeg/jpeg_reader.h"
#include "formats/jpeg/jpeg_recompress.h"
#include "base/messages.h"
#include "pipeline/pipeline.h"
#include "base/size_limits.h"

namespace pixmorph {
namespace {

// The held pixels, read again from the top for each output.
class HeldPixelsSource final : public RowSource {
 public:
  // Holds references into the DecodedImage, so it must not outlive it. Every source made starts at
  // row 0.
  HeldPixelsSource(const ImageInfo& info, const LargeBuffer& pixels)
      : info_(info), pixels_(pixels) {}
  const ImageInfo& info() const override { return info_; }
  void readRows(uint8_t* dst, size_t stride, uint32_t count) override {
    copyPackedRows(info_, pixels_, nextRow_, dst, stride, count);
  }

 private:
  const ImageInfo& info_;
  const LargeBuffer& pixels_;
  uint32_t nextRow_ = 0;
};

}  // namespace

// What decoding the planes needs after the header: the file, libjpeg's decoder,
// and the rows a conversion counts while a decoder works.
struct DecodedImage::PendingDecode {
  // rowsInFlight is counted in the standing budget before the file opens, the same order
  // convertFile uses.
  PendingDecode(MemoryBudget& budget, const std::string& inputPath)
      : rowsInFlight(budget, kRowsInFlightBytes), file(inputPath) {}
  MemoryHold rowsInFlight;
  InputFile file;
  std::unique_ptr<JpegDecoder> decoder;
};

// Whatever open() leaves half built is cleared on failure, so an encode sees only the kept
// failure. With no pending decode left, the claim and end flags are set, so finishDecoding and
// awaitPasses never wait.
DecodedImage::DecodedImage(std::string inputPath)
    : inputPath_(std::move(inputPath)),
      budget_(kMaxHeldBytes, processMemoryPool(), MemoryBudget::Kind::Standing) {
  try {
    open();
  } catch (...) {
    failure_ = std::current_exception();
    pending_.reset();
    planes_.reset();
    pixels_ = LargeBuffer();
    pixelsHold_.reset();
  }
  if (!pending_) {  // nothing left to decode
    decodingClaimed_ = true;
    decodingEnded_ = true;
  }
}

DecodedImage::~DecodedImage() = default;

// A refusal and a ConvertError from the pool both end the same way: the image is not held, and
// each encode converts the file itself.
bool DecodedImage::holdWhole(uint64_t bytes) {
  try {
    if (budget_.tryTake(bytes)) return true;
  } catch (const ConvertError&) {  // the pool can never give it beside what others hold
  }
  convertEach_ = true;
  return false;
}

void DecodedImage::open() {
  auto pending = std::make_unique<PendingDecode>(budget_, inputPath_);
  const Format input = inputFormat(pending->file, inputPath_);
  // Everything up to a decoder's start fails before a conversion creates its output;
  // reading the pixels fails after it.
  if (input == Format::Jpeg) {
    pending->decoder = std::make_unique<JpegDecoder>(pending->file, budget_);
    JpegDecoder& decoder = *pending->decoder;
    const YccShape shape = YccShape::of(decoder.cinfo());
    // Only an unturned image with recognised chroma sampling is held as planes. Anything else
    // drops this decoder and is reopened from the same file through openSource below.
    if (decoder.info().orientation == 1 && shape.sampling != ChromaSampling::Other) {
      decoder.startRaw();
      // startRaw is the decoder's start, so from here on a failure counts as one that comes after
      // the output is created.
      failedAfterOutput_ = true;
      const uint64_t bytes = HeldPlanes::bytesFor(shape, decoder.cinfo());
      // On a refusal, the local PendingDecode is destroyed on return, which releases the file and
      // the decoder.
      if (!holdWhole(bytes)) return;
      info_ = decoder.info();
      planes_ =
          std::make_unique<HeldPlanes>(decoder.cinfo(), shape, MemoryHold::adopt(budget_, bytes));
      pending_ = std::move(pending);
      return;
    }
    pending->decoder.reset();
  }
  std::unique_ptr<RowSource> source = openSource(pending->file, input, Format::Png, budget_);
  failedAfterOutput_ = true;
  info_ = source->info();
  // A source that already holds the whole image hands over its buffer and its memory hold without
  // a copy.
  if (source->releaseWholeImage(pixels_, pixelsHold_)) return;
  const uint64_t bytes = uint64_t{info_.rowBytes()} * info_.height;
  if (!holdWhole(bytes)) return;
  // Adopts the bytes that holdWhole already took, so they are not counted twice.
  pixelsHold_ = MemoryHold::adopt(budget_, bytes);
  pixels_ = LargeBuffer(info_.rowBytes() * info_.height);  // every row is read into
  source->readRows(pixels_.data(), info_.rowBytes(), info_.height);
}

void DecodedImage::finishDecoding() const {
  // The exchange lets exactly one caller decode. Every other caller waits until decodingEnded_ is
  // set, and decodePlanes catches everything, so nothing is thrown here.
  if (!decodingClaimed_.exchange(true)) {
    decodePlanes();
    return;
  }
  std::unique_lock lock(progressMutex_);
  progressed_.wait(lock, [&] { return decodingEnded_; });
}

// Each pass count is published under the lock before waking waiters. Afterwards pending_ is reset,
// which releases the file, the decoder and its rowsInFlight hold. failure_ and decodingEnded_ are
// set together, so a waiter that sees the end also sees the failure.
void DecodedImage::decodePlanes() const {
  std::exception_ptr failure;
  try {
    for (size_t pass = 0; pass < planes_->passes(); ++pass) {
      planes_->decodePass(*pending_->decoder, pass);
      {
        const std::lock_guard lock(progressMutex_);
        passesDecoded_ = pass + 1;
      }
      progressed_.notify_all();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // The planes stay, failed or not: encodes may still be reading the rows they have.
  pending_.reset();
  {
    const std::lock_guard lock(progressMutex_);
    failure_ = failure;
    decodingEnded_ = true;
  }
  progressed_.notify_all();
}

void DecodedImage::awaitPasses(size_t passes) const {
  std::unique_lock lock(progressMutex_);
  progressed_.wait(lock, [&] { return passesDecoded_ >= passes || decodingEnded_; });
  // Enough passes were decoded before any failure, so rows already decoded stay usable.
  if (passesDecoded_ >= passes) return;
  if (failure_) std::rethrow_exception(failure_);
  failRead(messages::kTruncated);  // ended short without a failure: never expected
}

void DecodedImage::awaitRows(uint32_t endRow) const {
  // One pass more than the rows: widening chroma reads the row below.
  const size_t passRows = planes_->shape().passRows[0];
  // For passRows 16 and endRow 20, ceil(20/16) + 1 = 3 passes, capped at passes().
  awaitPasses(std::min(planes_->passes(), (endRow + passRows - 1) / passRows + 1));
}

std::exception_ptr DecodedImage::failure() const {
  const std::lock_guard lock(progressMutex_);
  return failure_;
}

std::unique_ptr<RowSource> DecodedImage::heldRows(bool bgr) const {
  // The planes source waits for the rows it needs through awaitRows. The pixels source reads the
  // finished buffer directly.
  if (planes_)
    return makeHeldPlanesSource(*planes_, info_, bgr,
                                [this](uint32_t endRow) { awaitRows(endRow); });
  return std::make_unique<HeldPixelsSource>(info_, pixels_);
}

void DecodedImage::encode(const std::string& outputPath, int jpgQuality, Placement placement,
                          const QualityChoice& choice, QualityTold* told) const {
  const Format output = outputFormatOf(outputPath);
  if (output == Format::None) failWrite(messages::kOutputFormatNotSupported);
  // The file is converted anew on one thread, with the input relative to the current folder.
  if (convertEach_) {
    convertFile(inputPath_, outputPath, jpgQuality, placement, 1, choice, told);
    return;
  }
  if (const std::exception_ptr failed = failure()) {
    // When a conversion would have created its output before failing, the output is opened and
    // dropped, so that a failure of its own (such as a target already present under NoReplace) is
    // reported first.
    if (failedAfterOutput_) AtomicOutput out(outputPath, placement);  // its failure comes first
    std::rethrow_exception(failed);
  }
  // The first to need the rows decodes them; encodes on other threads meanwhile take
  // each pass as it is decoded.
  if (!decodingClaimed_.exchange(true)) decodePlanes();

  // Each encode has its own budget in the process pool, beside budget_, which holds the image.
  MemoryBudget budget(kMaxHeldBytes, processMemoryPool());
  MemoryHold rowsInFlight(budget, kRowsInFlightBytes);
  const bool qualityOutput = takesQualityChoice(output);
  // The budget argument is ignored: every source made reads the held image from the top.
  const SourceMaker held = [this](MemoryBudget&) { return heldRows(false); };
  if (told && choice.chooses() && qualityOutput) {
    encodeChoosingQuality(held, output, jpgQuality, outputPath, placement, choice, *told, budget);
    return;
  }
  if (told) told->quality = jpgQuality;
  // The JPEG writer takes raw planes when planesServe accepts the sampling at this quality. Each
  // callback waits for the next pass and copies it, with `pass` advancing by reference.
  if (planes_ && output == Format::Jpeg && planesServe(planes_->shape().sampling, jpgQuality)) {
    size_t pass = 0;
    encodeFromPlanes(planes_->shape(), info_, jpgQuality, outputPath, placement, budget,
                     [&](JSAMPIMAGE planes) {
                       awaitPasses(pass + 1);
                       planes_->copyPass(pass++, planes);
                     });
  } else {
    // The held rows are asked for in BGR order only when writing BMP.
    std::unique_ptr<RowSource> source = heldRows(output == Format::Bmp);
    std::unique_ptr<RowSink> sink = makeWriter(output, jpgQuality, budget, 1);
    AtomicOutput out(outputPath, placement);
    pump(*source, *sink, output, out.stream(), budget, 1);
    out.commit();
  }
  if (told && choice.score && qualityOutput) {
    told->similarity = scoreWrittenOutput(held, output, outputPath, placement.folderFd, budget);
    told->scored = true;
  }
}

}  // namespace pixmorph

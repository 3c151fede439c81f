/*
 * Decodes one input once and keeps it for any number of outputs, as YCbCr planes for an upright
 * JPEG whose sampling is known and as upright packed pixels for everything else. The held image is
 * counted in a budget of its own kind, while each encode opens its own budget in the same process
 * pool. A failure during decode is kept and rethrown by every encode. When the whole image cannot
 * be held, every encode falls back to convertFile. Held pixels are fed to pump through a source
 * that starts again at the top row.
 */
#include "decoded_image.h"

#include <algorithm>
#include <cstring>

#include "convert.h"
#include "error.h"
#include "jpeg_reader.h"
#include "jpeg_recompress.h"
#include "messages.h"
#include "pipeline.h"
#include "size_limits.h"

namespace pixmorph {
namespace {

// The held pixels, read again from the top for each output.
class HeldPixelsSource final : public RowSource {
 public:
  // Keeps references only, so the DecodedImage must outlive it; each encode builds a new one,
  // which starts again at row 0.
  HeldPixelsSource(const ImageInfo& info, const LargeBuffer& pixels)
      : info_(info), pixels_(pixels) {}
  const ImageInfo& info() const override { return info_; }
  void readRows(uint8_t* dst, size_t stride, uint32_t count) override {
    // A request past the last row is cut short, so reading can never run beyond the buffer.
    count = std::min(count, info_.height - nextRow_);
    const size_t rowBytes = info_.rowBytes();
    for (uint32_t i = 0; i < count; ++i)
      std::memcpy(dst + i * stride, pixels_.data() + (size_t{nextRow_} + i) * rowBytes, rowBytes);
    nextRow_ += count;
  }

 private:
  const ImageInfo& info_;
  const LargeBuffer& pixels_;
  uint32_t nextRow_ = 0;
};

}  // namespace

DecodedImage::DecodedImage(std::string inputPath)
    : inputPath_(std::move(inputPath)),
      budget_(kMaxHeldBytes, processMemoryPool(), MemoryBudget::Kind::Standing) {
  // Whatever decode got hold of before it failed is let go, so that only the failure is kept.
  try {
    decode();
  } catch (...) {
    failure_ = std::current_exception();
    planes_.reset();
    pixels_ = LargeBuffer();
    pixelsHold_.reset();
  }
}

DecodedImage::~DecodedImage() = default;

// Either way of being refused, a false return or a ConvertError, switches every later encode to
// converting the file itself, and no failure is recorded.
bool DecodedImage::holdWhole(uint64_t bytes) {
  try {
    if (budget_.tryTake(bytes)) return true;
  } catch (const ConvertError&) {  // the pool can never give it beside what others hold
  }
  convertEach_ = true;
  return false;
}

void DecodedImage::decode() {
  // The rows a conversion counts first, while the decoders work.
  MemoryHold rowsInFlight(budget_, kRowsInFlightBytes);
  InputFile file(inputPath_);
  const Format input = inputFormat(file, inputPath_);
  // Everything up to a decoder's start fails before a conversion creates its output;
  // reading the pixels fails after it.
  if (input == Format::Jpeg) {
    JpegDecoder decoder(file, budget_);
    const YccShape shape = YccShape::of(decoder.cinfo());
    // A turned JPEG, or one whose sampling has no known shape, is decoded to upright pixels below.
    if (decoder.info().orientation == 1 && shape.sampling != ChromaSampling::Other) {
      decoder.startRaw();
      // From here on, any failure is one a conversion would meet after creating its output.
      failedAfterOutput_ = true;
      const uint64_t bytes = HeldPlanes::bytesFor(shape, decoder.cinfo());
      if (!holdWhole(bytes)) return;
      info_ = decoder.info();
      planes_ = std::make_unique<HeldPlanes>(decoder, shape, MemoryHold::adopt(budget_, bytes));
      return;
    }
  }
  std::unique_ptr<RowSource> source = openSource(file, input, Format::Png, budget_);
  failedAfterOutput_ = true;
  info_ = source->info();
  // A source that already holds the whole image hands over its buffer and its hold, so nothing is
  // copied or counted again.
  if (source->releaseWholeImage(pixels_, pixelsHold_)) return;
  const uint64_t bytes = uint64_t{info_.rowBytes()} * info_.height;
  if (!holdWhole(bytes)) return;
  pixelsHold_ = MemoryHold::adopt(budget_, bytes);
  pixels_ = LargeBuffer(info_.rowBytes() * info_.height);  // every row is read into
  source->readRows(pixels_.data(), info_.rowBytes(), info_.height);
}

void DecodedImage::encode(const std::string& outputPath, int jpgQuality,
                          Placement placement) const {
  const Format output = outputFormatOf(outputPath);
  if (output == Format::None) failWrite(messages::kOutputFormatNotSupported);
  // Checked before failure_, because an image that was not held also has no failure kept.
  if (convertEach_) {
    convertFile(inputPath_, outputPath, jpgQuality, placement);
    return;
  }
  if (failure_) {
    // The output is built and left uncommitted before rethrowing, so a failure from building it is
    // reported first, as in a conversion.
    if (failedAfterOutput_) AtomicOutput out(outputPath, placement);  // its failure comes first
    std::rethrow_exception(failure_);
  }

  MemoryBudget budget(kMaxHeldBytes, processMemoryPool());
  MemoryHold rowsInFlight(budget, kRowsInFlightBytes);
  std::unique_ptr<RowSource> source;
  if (planes_) {
    // The held planes go straight to the JPEG encoder when planesServe accepts this sampling and
    // quality. Each call of the callback copies the next pass, counting from 0.
    if (output == Format::Jpeg && planesServe(planes_->shape().sampling, jpgQuality)) {
      size_t pass = 0;
      encodeFromPlanes(planes_->shape(), info_, jpgQuality, outputPath, placement, budget,
                       [&](JSAMPIMAGE planes) { planes_->copyPass(pass++, planes); });
      return;
    }
    // Otherwise the planes are fed as rows, with the BMP flag set when BMP is the output.
    source = makeHeldPlanesSource(*planes_, info_, output == Format::Bmp);
  } else {
    source = std::make_unique<HeldPixelsSource>(info_, pixels_);
  }
  std::unique_ptr<RowSink> sink = makeWriter(output, jpgQuality, budget);
  AtomicOutput out(outputPath, placement);
  pump(*source, *sink, output, out.stream(), budget);
  out.commit();
}

}  // namespace pixmorph

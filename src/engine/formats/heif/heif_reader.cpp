// HEIF decoder over libheif (HEVC by libde265): the primary image, with its rotation,
// mirroring and crop (irot, imir, clap) applied by libheif, as RGB(A), 8-bit or, for
// deeper images, 16-bit. libheif decodes the whole image into its own buffer, from which
// rows are copied; the file, that buffer and the decoder's frames are counted before
// decoding starts. Only HEVC images are read: an AV1 image in this container is AVIF, read
// by libavif when the file says so, and libheif's own AV1 path through dav1d leaks on some
// broken files.
#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/checked.h"
#include "formats/shared/colour_profiles.h"
#include "base/error.h"
#include "formats/shared/exif_block.h"
#include "formats/shared/iso_boxes.h"
#include "memory/large_buffer.h"
#include "base/messages.h"
#include "formats/heif/heif_codec.h"
#include "input/whole_file.h"

namespace pixmorph {
namespace {

constexpr uint64_t kDecoderSlackBytes = 4u << 20;

[[noreturn]] void failHeif(const heif_error& error) {
  if (error.code == heif_error_Memory_allocation_error) failRead(messages::kOutOfMemory);
  if (error.code == heif_error_Unsupported_filetype) failRead("Not a valid HEIC file");
  if (error.code == heif_error_Invalid_input && error.subcode == heif_suberror_End_of_data)
    failRead(messages::kTruncated);
  failRead(std::string("Invalid HEIC file: ") + (error.message ? error.message : "unknown error"));
}

void check(const heif_error& error) {
  if (error.code != heif_error_Ok) failHeif(error);
}

class HeifSource final : public RowSource {
 public:
  HeifSource(InputFile& file, MemoryBudget& budget);
  const ImageInfo& info() const override { return info_; }
  void readRows(uint8_t* dst, size_t stride, uint32_t count) override;

 private:
  WholeFile file_;  // libheif reads the file in place
  std::unique_ptr<heif_context, decltype(&heif_context_free)> context_{nullptr, &heif_context_free};
  std::unique_ptr<heif_image, decltype(&heif_image_release)> image_{nullptr, &heif_image_release};
  MemoryHold imageHold_;
  ImageInfo info_;
  int bitDepth_ = 8;
  uint32_t nextRow_ = 0;
};

// The first metadata block of `type` (and, for "mime", `contentType`), empty when none
// or larger than we keep.
std::vector<uint8_t> metadataBlock(const heif_image_handle* handle, const char* type,
                                   const char* contentType) {
  const int count = heif_image_handle_get_number_of_metadata_blocks(handle, type);
  if (count <= 0) return {};
  std::vector<heif_item_id> ids(static_cast<size_t>(count));
  heif_image_handle_get_list_of_metadata_block_IDs(handle, type, ids.data(), count);
  for (const heif_item_id id : ids) {
    const char* content = heif_image_handle_get_metadata_content_type(handle, id);
    if (contentType && (!content || std::strcmp(content, contentType) != 0)) continue;
    const size_t bytes = heif_image_handle_get_metadata_size(handle, id);
    if (bytes == 0 || bytes > kMaxMetadataBytes) continue;
    std::vector<uint8_t> block(bytes);
    if (heif_image_handle_get_metadata(handle, id, block.data()).code == heif_error_Ok)
      return block;
  }
  return {};
}

HeifSource::HeifSource(InputFile& file, MemoryBudget& budget) : file_(file, budget) {
  if (file_.size() == 0) failRead("File is empty");
  if (hasItemProperty({file_.data(), file_.size()}, "av1C"))
    failRead("Invalid HEIC file: its image is AV1, which is read from AVIF files only");

  context_.reset(heif_context_alloc());
  if (!context_) failRead(messages::kOutOfMemory);
  heif_context_set_maximum_image_size_limit(context_.get(), static_cast<int>(kMaxCodecSide));
  check(heif_context_read_from_memory_without_copy(context_.get(), file_.data(), file_.size(),
                                                   nullptr));
  heif_image_handle* rawHandle = nullptr;
  check(heif_context_get_primary_image_handle(context_.get(), &rawHandle));
  std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(
      rawHandle, &heif_image_handle_release);

  const int width = heif_image_handle_get_width(handle.get());
  const int height = heif_image_handle_get_height(handle.get());
  if (width <= 0 || height <= 0) failRead(messages::kEmptyImage);
  checkImageSize(static_cast<uint32_t>(width), static_cast<uint32_t>(height), kMaxCodecSide);
  // libheif allocates a grid's or an overlay's canvas at the size its data declares,
  // checking only each side: a few bytes could make it take gigabytes no budget sees.
  // None may be larger than the image, which the budget holds below.
  const std::optional<std::vector<CanvasSize>> canvases =
      derivedImageCanvases({file_.data(), file_.size()});
  if (!canvases) failRead("Invalid HEIC file: a derived image's data cannot be found");
  for (const CanvasSize& canvas : *canvases)
    if (uint64_t{canvas.width} * canvas.height > uint64_t(width) * uint64_t(height))
      failRead("Invalid HEIC file: a derived image is larger than the image");
  info_.width = static_cast<uint32_t>(width);
  info_.height = static_cast<uint32_t>(height);
  const bool alpha = heif_image_handle_has_alpha_channel(handle.get());
  bitDepth_ = std::max(8, heif_image_handle_get_luma_bits_per_pixel(handle.get()));
  const bool wide = bitDepth_ > 8;
  info_.layout = wide ? (alpha ? PixelLayout::Rgba16 : PixelLayout::Rgb16)
                      : (alpha ? PixelLayout::Rgba8 : PixelLayout::Rgb8);

  if (heif_image_handle_get_color_profile_type(handle.get()) !=
          heif_color_profile_type_not_present &&
      heif_image_handle_get_color_profile_type(handle.get()) != heif_color_profile_type_nclx) {
    const size_t bytes = heif_image_handle_get_raw_color_profile_size(handle.get());
    if (bytes > 0 && bytes <= kMaxMetadataBytes) {
      info_.icc.resize(bytes);
      if (heif_image_handle_get_raw_color_profile(handle.get(), info_.icc.data()).code !=
          heif_error_Ok)
        info_.icc.clear();
    }
  }
  if (heif_image_handle_get_color_profile_type(handle.get()) == heif_color_profile_type_nclx) {
    heif_color_profile_nclx* nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle.get(), &nclx).code == heif_error_Ok &&
        nclx) {
      info_.cicp = {static_cast<uint16_t>(nclx->color_primaries),
                    static_cast<uint16_t>(nclx->transfer_characteristics)};
      info_.icc = profileForCicp(info_.cicp, false);
    }
    heif_nclx_color_profile_free(nclx);
  }
  info_.xmp = metadataBlock(handle.get(), "mime", "application/rdf+xml");
  info_.frames = static_cast<uint32_t>(
      std::max(heif_context_get_number_of_top_level_images(context_.get()), 1));
  info_.exif = tiffExif(metadataBlock(handle.get(), "Exif", nullptr));

  // libheif's RGB image (samples of deep images in 16 bits), the decoded YCbCr planes and
  // the HEVC decoder's frames.
  const uint64_t pixels = uint64_t{info_.width} * info_.height;
  const uint64_t sampleBytes = wide ? 2 : 1;
  imageHold_ =
      MemoryHold(budget, mulChecked(info_.rowBytes(), info_.height) +
                             4 * pixels * sampleBytes * (3 + (alpha ? 1 : 0)) + kDecoderSlackBytes);
  std::unique_ptr<heif_decoding_options, decltype(&heif_decoding_options_free)> options(
      heif_decoding_options_alloc(), &heif_decoding_options_free);
  if (!options) failRead(messages::kOutOfMemory);
  options->ignore_transformations = 0;
  options->convert_hdr_to_8bit = 0;
  const heif_chroma chroma =
      wide ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
           : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
  heif_image* image = nullptr;
  check(heif_decode_image(handle.get(), &image, heif_colorspace_RGB, chroma, options.get()));
  image_.reset(image);
  if (heif_image_get_width(image, heif_channel_interleaved) != width ||
      heif_image_get_height(image, heif_channel_interleaved) != height)
    failRead("Invalid HEIC file: the decoded image differs from its header");
  bitDepth_ = heif_image_get_bits_per_pixel_range(image, heif_channel_interleaved);
}

void HeifSource::readRows(uint8_t* dst, size_t stride, uint32_t count) {
  count = std::min(count, info_.height - nextRow_);
  int planeStride = 0;
  const uint8_t* plane =
      heif_image_get_plane_readonly(image_.get(), heif_channel_interleaved, &planeStride);
  if (!plane) failRead("Invalid HEIC file: no pixels");
  const size_t rowBytes = info_.rowBytes();
  const uint32_t max = (1u << std::clamp(bitDepth_, 8, 16)) - 1;
  for (uint32_t i = 0; i < count; ++i, ++nextRow_) {
    const uint8_t* src = plane + size_t{nextRow_} * static_cast<size_t>(planeStride);
    uint8_t* row = dst + i * stride;
    if (!is16Bit(info_.layout)) {
      std::memcpy(row, src, rowBytes);
      continue;
    }
    // Little-endian samples of bitDepth_ bits, widened to 16 in host order.
    for (size_t s = 0; s < rowBytes / 2; ++s) {
      const uint32_t v = std::min<uint32_t>(max, src[2 * s] | uint32_t{src[2 * s + 1]} << 8);
      const auto wide = static_cast<uint16_t>((v * 65535 + max / 2) / max);
      std::memcpy(row + 2 * s, &wide, 2);
    }
  }
}

}  // namespace

std::unique_ptr<RowSource> openHeif(InputFile& file, MemoryBudget& budget) {
  return std::make_unique<HeifSource>(file, budget);
}

}  // namespace pixmorph

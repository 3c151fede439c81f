// GIF decoder over giflib: the first frame as it appears on the logical screen.
// The screen around the frame is transparent, as browsers show it. A frame that fills
// the screen is decoded whole by our own LZW decoder where its stream is clean (three
// times giflib's speed); an interlaced one is decoded whole by giflib; otherwise rows
// stream through giflib.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/checked.h"
#include "base/error.h"
#include "formats/gif/gif_frames.h"
#include "formats/gif/gif_lzw.h"
#include "memory/large_buffer.h"
#include "base/messages.h"
#include "formats/gif/gif_codec.h"

namespace pixmorph {
namespace {

int readFromFile(GifFileType* gif, GifByteType* dst, int length) {
  auto* file = static_cast<InputFile*>(gif->UserData);
  return static_cast<int>(std::fread(dst, 1, static_cast<size_t>(length), file->stream()));
}

[[noreturn]] void failGif(int code) {
  switch (code) {
    case D_GIF_ERR_NOT_GIF_FILE: failRead("Not a valid GIF file");
    case D_GIF_ERR_READ_FAILED:
    case D_GIF_ERR_EOF_TOO_SOON: failRead(messages::kTruncated);
    case D_GIF_ERR_NOT_ENOUGH_MEM: failRead(messages::kOutOfMemory);
    default: {
      const char* text = GifErrorString(code);
      failRead(std::string("Invalid GIF file: ") + (text ? text : "unknown error"));
    }
  }
}

class GifSource final : public RowSource {
 public:
  GifSource(InputFile& file, MemoryBudget& budget);
  const ImageInfo& info() const override { return info_; }
  void readRows(uint8_t* dst, size_t stride, uint32_t count) override;

 private:
  void readFrameLine(uint8_t* line);
  bool decodeWholeFrame(InputFile& file, MemoryBudget& budget);

  struct GifCloser {
    void operator()(GifFileType* gif) const {
      int error = 0;
      DGifCloseFile(gif, &error);
    }
  };
  // Owned here so that it is closed when the constructor fails half-way too.
  std::unique_ptr<GifFileType, GifCloser> owner_;
  GifFileType* gif_ = nullptr;
  ImageInfo info_;
  // The first frame's place on the screen, clipped to it.
  uint32_t left_ = 0, top_ = 0, frameWidth_ = 0, frameHeight_ = 0;
  uint32_t visibleWidth_ = 0, visibleHeight_ = 0;
  uint8_t background_ = 0;  // palette index shown where the frame does not reach
  bool coversScreen_ = false;
  bool rgba_ = false;        // the palette is full and has no transparent entry to spare
  bool wholeFrame_ = false;  // frame_ holds the frame
  MemoryHold frameHold_;
  LargeBuffer frame_;  // the visible part of the frame, decoded whole
  std::vector<uint8_t> line_;
  uint32_t framePaletteSize_ = 0;
  uint32_t nextRow_ = 0;
  uint32_t nextFrameRow_ = 0;
};

GifSource::GifSource(InputFile& file, MemoryBudget& budget) {
  info_.frames = countGifFrames(file);
  file.seek(0);
  int error = 0;
  owner_.reset(DGifOpen(&file, readFromFile, &error));
  gif_ = owner_.get();
  if (!gif_) failGif(error);
  checkImageSize(static_cast<uint64_t>(std::max(gif_->SWidth, 0)),
                 static_cast<uint64_t>(std::max(gif_->SHeight, 0)), kMaxGifSide);
  info_.width = static_cast<uint32_t>(gif_->SWidth);
  info_.height = static_cast<uint32_t>(gif_->SHeight);

  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif_, &type) == GIF_ERROR) failGif(gif_->Error);
    if (type == TERMINATE_RECORD_TYPE) failRead("GIF file has no image");
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif_, &code, &ext) == GIF_ERROR) failGif(gif_->Error);
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4)
        transparent = (ext[1] & 1) ? ext[4] : -1;
      while (ext) {
        if (DGifGetExtensionNext(gif_, &ext) == GIF_ERROR) failGif(gif_->Error);
      }
      continue;
    }
    if (type == IMAGE_DESC_RECORD_TYPE) break;
  }
  if (DGifGetImageDesc(gif_) == GIF_ERROR) failGif(gif_->Error);
  const GifImageDesc& desc = gif_->Image;
  if (desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0)
    failRead("Invalid GIF file: bad frame size");
  checkImageSize(static_cast<uint64_t>(desc.Width), static_cast<uint64_t>(desc.Height),
                 kMaxGifSide);
  left_ = static_cast<uint32_t>(desc.Left);
  top_ = static_cast<uint32_t>(desc.Top);
  frameWidth_ = static_cast<uint32_t>(desc.Width);
  frameHeight_ = static_cast<uint32_t>(desc.Height);
  visibleWidth_ = left_ < info_.width ? std::min(frameWidth_, info_.width - left_) : 0;
  visibleHeight_ = top_ < info_.height ? std::min(frameHeight_, info_.height - top_) : 0;
  coversScreen_ =
      left_ == 0 && top_ == 0 && visibleWidth_ == info_.width && visibleHeight_ == info_.height;

  const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif_->SColorMap;
  if (map && map->ColorCount > 0) {
    framePaletteSize_ = static_cast<uint32_t>(std::min(map->ColorCount, 256));
    info_.palette.resize(framePaletteSize_);
    for (uint32_t i = 0; i < framePaletteSize_; ++i)
      info_.palette[i] =
          PaletteEntry{map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue, 255};
  } else {
    // No colour table at all: show the indices as a grey ramp.
    framePaletteSize_ = 256;
    info_.palette.resize(256);
    for (uint32_t i = 0; i < 256; ++i)
      info_.palette[i] = PaletteEntry{uint8_t(i), uint8_t(i), uint8_t(i), 255};
  }
  if (transparent >= 0 && static_cast<uint32_t>(transparent) < framePaletteSize_)
    info_.palette[static_cast<size_t>(transparent)].a = 0;
  else
    transparent = -1;
  if (!coversScreen_) {
    if (transparent >= 0) {
      background_ = static_cast<uint8_t>(transparent);
    } else if (info_.palette.size() < 256) {
      background_ = static_cast<uint8_t>(info_.palette.size());
      info_.palette.push_back(PaletteEntry{0, 0, 0, 0});
    } else {
      rgba_ = true;
    }
  }
  info_.layout = rgba_ ? PixelLayout::Rgba8 : PixelLayout::Palette8;
  line_.resize(frameWidth_);
  const bool frameIsScreen =
      coversScreen_ && frameWidth_ == visibleWidth_ && frameHeight_ == visibleHeight_;
  if (!desc.Interlace && frameIsScreen && decodeWholeFrame(file, budget)) {
    wholeFrame_ = true;
  } else if (desc.Interlace) {
    // Only the part of the frame on the screen is kept.
    const size_t frameBytes = std::max<size_t>(size_t{visibleWidth_} * visibleHeight_, 1);
    frameHold_ = MemoryHold(budget, frameBytes);
    frame_ = LargeBuffer(frameBytes);  // every visible row is read into
    static constexpr uint32_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (uint32_t y = kStart[pass]; y < frameHeight_; y += kStep[pass]) {
        readFrameLine(line_.data());
        if (y < visibleHeight_)
          std::memcpy(frame_.data() + size_t{y} * visibleWidth_, line_.data(), visibleWidth_);
      }
    }
    wholeFrame_ = true;
  }
}

// giflib has read the frame's LZW code size, the byte before the image data. The frame
// is decoded here when its stream is clean; otherwise the file is put back where giflib
// left it, and giflib decodes the frame (and reports what is wrong with it).
bool GifSource::decodeWholeFrame(InputFile& file, MemoryBudget& budget) {
  const uint64_t dataStart = file.tell();
  const uint64_t frameBytes = uint64_t{frameWidth_} * frameHeight_;
  const uint64_t dataBytes = file.size() > dataStart ? file.size() - dataStart : 0;
  try {
    if (dataStart == 0 || !budget.tryTake(frameBytes + dataBytes)) return false;
  } catch (const ConvertError&) {  // the pool can never give it: stream the rows instead
    return false;
  }
  MemoryHold frameHold = MemoryHold::adopt(budget, frameBytes);
  const MemoryHold dataHold = MemoryHold::adopt(budget, dataBytes);
  file.seek(dataStart - 1);
  uint8_t codeSize = 0;
  LargeBuffer frame(frameBytes);
  if (file.readSome(&codeSize, 1) != 1 ||
      !decodeGifFrame(file, codeSize, {frame.data(), frame.size()})) {
    file.seek(dataStart);
    return false;
  }
  if (framePaletteSize_ < 256)
    for (size_t i = 0; i < frame.size(); ++i)
      if (frame.data()[i] >= framePaletteSize_) frame.data()[i] = 0;
  frame_ = std::move(frame);
  frameHold_ = std::move(frameHold);
  return true;
}

void GifSource::readFrameLine(uint8_t* line) {
  if (DGifGetLine(gif_, line, static_cast<int>(frameWidth_)) == GIF_ERROR) failGif(gif_->Error);
  for (uint32_t x = 0; x < frameWidth_; ++x)
    if (line[x] >= framePaletteSize_) line[x] = 0;
}

void GifSource::readRows(uint8_t* dst, size_t stride, uint32_t count) {
  count = std::min(count, info_.height - nextRow_);
  const uint32_t w = info_.width;
  for (uint32_t i = 0; i < count; ++i, ++nextRow_) {
    uint8_t* out = dst + i * stride;
    const uint8_t* frameLine = nullptr;
    if (nextRow_ >= top_ && nextRow_ - top_ < visibleHeight_) {
      uint32_t fy = nextRow_ - top_;
      if (wholeFrame_) {
        frameLine = frame_.data() + size_t{fy} * visibleWidth_;
      } else {
        while (nextFrameRow_ <= fy) {
          readFrameLine(line_.data());
          ++nextFrameRow_;
        }
        frameLine = line_.data();
      }
    }
    if (!rgba_) {
      if (!frameLine) {
        std::memset(out, background_, w);
        continue;
      }
      std::memset(out, background_, left_ < w ? left_ : w);
      if (visibleWidth_) std::memcpy(out + left_, frameLine, visibleWidth_);
      if (left_ + visibleWidth_ < w)
        std::memset(out + left_ + visibleWidth_, background_, w - left_ - visibleWidth_);
      continue;
    }
    std::memset(out, 0, size_t{w} * 4);
    if (frameLine) {
      for (uint32_t x = 0; x < visibleWidth_; ++x) {
        const PaletteEntry& e = info_.palette[frameLine[x]];
        uint8_t* p = out + size_t{left_ + x} * 4;
        p[0] = e.r, p[1] = e.g, p[2] = e.b, p[3] = e.a;
      }
    }
  }
}

}  // namespace

std::unique_ptr<RowSource> openGif(InputFile& file, MemoryBudget& budget) {
  return std::make_unique<GifSource>(file, budget);
}

}  // namespace pixmorph

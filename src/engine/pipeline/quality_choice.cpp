/*
 * Chooses an output's quality by coding trial outputs in memory and scoring them against the
 * input. CodedTrials serves searchQuality. Each run codes through pump into an open_memstream
 * buffer held by a CodedOutput and counted in the budget. Scores are cached per quality; each one
 * decodes the coded bytes and compares them with a fresh source, converted to the layout the
 * encoder takes. encodeChoosingQuality writes the bytes of the chosen output through AtomicOutput,
 * and scoreWrittenOutput scores a file already written.
 */
#include "pipeline/quality_choice.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <vector>

#include "base/error.h"
#include "input/input_file.h"
#include "metric/similarity.h"
#include "pipeline/pipeline.h"
#include "pipeline/pixel_convert.h"
#include "pipeline/quality_search.h"
#include "base/size_limits.h"

namespace pixmorph {
namespace {

// A source's rows in another layout: the input as an encoder that wants `layout` is
// given it (alpha flattened onto white for JPEG, palettes expanded).
class ConvertedRows final : public RowSource {
 public:
  ConvertedRows(RowSource& source, PixelLayout layout)
      : source_(source), converter_(source.info(), layout), info_(source.info()) {
    info_.layout = layout;
    // The palette is kept only for a Palette8 layout; any other layout carries its colours in its
    // samples.
    if (layout != PixelLayout::Palette8) info_.palette.clear();
  }
  const ImageInfo& info() const override { return info_; }
  void readRows(uint8_t* dst, size_t stride, uint32_t count) override {
    // Same layout: the source fills dst directly at the caller's stride, with no buffer.
    if (converter_.identity()) {
      source_.readRows(dst, stride, count);
      return;
    }
    // The source's rows are read packed at its own row size into rows_, reused from call to call,
    // then converted one at a time into dst at the caller's stride.
    const size_t rowBytes = source_.info().rowBytes();
    rows_.resize(rowBytes * count);
    source_.readRows(rows_.data(), rowBytes, count);
    for (uint32_t i = 0; i < count; ++i)
      converter_.convert(rows_.data() + i * rowBytes, dst + i * stride, info_.width);
  }

 private:
  RowSource& source_;
  RowConverter converter_;
  ImageInfo info_;
  std::vector<uint8_t> rows_;
};

// A source that owns the file it reads.
class FileSource final : public RowSource {
 public:
  FileSource(const std::string& path, int folderFd, MemoryBudget& budget) : file_(path, folderFd) {
    // Opened as for a PNG output, so a JPEG decoder keeps its usual byte order; source_, declared
    // after file_, is destroyed before it.
    source_ = openSource(file_, inputFormat(file_, path), Format::Png, budget);
  }
  const ImageInfo& info() const override { return source_->info(); }
  void readRows(uint8_t* dst, size_t stride, uint32_t count) override {
    source_->readRows(dst, stride, count);
  }

 private:
  InputFile file_;
  std::unique_ptr<RowSource> source_;
};

// The similarity of a coded output to the input its encoder was given.
double scoreCoded(const SourceMaker& input, Format output, InputFile& coded,
                  MemoryBudget& budget) {
  // A fresh source each call, since each one is read once from the top.
  std::unique_ptr<RowSource> reference = input(budget);
  // As the encoder stored them: an output is never turned.
  std::unique_ptr<RowSource> decoded = descriptorOf(output).open(coded, budget, Format::Png);
  // A writer is made at quality 100 on one thread only to learn which layout its encoder takes
  // from this input.
  const PixelLayout given = makeWriter(output, 100, budget, 1)->targetLayout(reference->info());
  ConvertedRows encoderRows(*reference, given);
  return similarity(encoderRows, *decoded, budget);
}

// An output coded in memory, its bytes counted in the budget.
class CodedOutput {
 public:
  CodedOutput(const SourceMaker& input, Format output, int quality, MemoryBudget& budget) {
    char* bytes = nullptr;
    size_t size = 0;
    // open_memstream sets bytes and size on close, which is why they are taken only after fclose.
    FILE* stream = open_memstream(&bytes, &size);
    if (!stream) failWrite("Not enough memory");
    try {
      std::unique_ptr<RowSource> source = input(budget);
      std::unique_ptr<RowSink> sink = makeWriter(output, quality, budget, 1);
      pump(*source, *sink, output, stream, budget, 1);
    } catch (...) {
      std::fclose(stream);
      std::free(bytes);
      throw;
    }
    std::fclose(stream);
    bytes_.reset(reinterpret_cast<uint8_t*>(bytes));
    size_ = size;
    // The bytes are counted in the budget only once coding has finished.
    hold_ = MemoryHold(budget, size);
  }
  const uint8_t* data() const { return bytes_.get(); }
  size_t size() const { return size_; }

 private:
  // open_memstream's buffer comes from malloc, so it is released with free.
  struct Free {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
  };
  std::unique_ptr<uint8_t, Free> bytes_;
  size_t size_ = 0;
  MemoryHold hold_;
};

class CodedTrials final : public QualityTrials {
 public:
  CodedTrials(const SourceMaker& input, Format output, MemoryBudget& budget)
      : input_(input), output_(output), budget_(budget) {}

  QualityTrial run(int quality, bool score) override {
    auto made = outputs_.find(quality);
    // Each kept quality is coded at most once; try_emplace builds the CodedOutput in place.
    if (made == outputs_.end())
      made = outputs_.try_emplace(quality, input_, output_, quality, budget_).first;
    QualityTrial trial{made->second.size(), 0};
    if (score) trial.similarity = similarityOf(quality);
    return trial;
  }
  // Drops the coded bytes but keeps any cached score.
  void drop(int quality) override { outputs_.erase(quality); }

  double similarityOf(int quality) {
    const auto known = scores_.find(quality);
    if (known != scores_.end()) return known->second;
    // A quality not yet scored must still have its output kept, or at throws.
    const CodedOutput& made = outputs_.at(quality);
    InputFile coded(made.data(), made.size());
    return scores_[quality] = scoreCoded(input_, output_, coded, budget_);
  }
  const CodedOutput& output(int quality) const { return outputs_.at(quality); }

 private:
  const SourceMaker& input_;
  Format output_;
  MemoryBudget& budget_;
  std::map<int, CodedOutput> outputs_;
  std::map<int, double> scores_;
};

// 1 gives "1 byte", 2048 gives "2048 bytes".
std::string bytesText(uint64_t bytes) {
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

}  // namespace

SourceMaker sourcesOfFile(const std::string& inputPath, int folderFd) {
  return [inputPath, folderFd](MemoryBudget& budget) -> std::unique_ptr<RowSource> {
    return std::make_unique<FileSource>(inputPath, folderFd, budget);
  };
}

void encodeChoosingQuality(const SourceMaker& input, Format output, int highest,
                           const std::string& outputPath, Placement placement,
                           const QualityChoice& choice, QualityTold& told, MemoryBudget& budget) {
  QualityGoal goal;
  // Lowest is held to 1..100 and highest to lowest..100; e.g. lowest 0 with highest 120 gives
  // 1..100, and highest below lowest becomes lowest.
  goal.lowest = std::clamp(choice.lowest, 1, 100);
  goal.highest = std::clamp(highest, goal.lowest, 100);
  goal.target = choice.target;
  goal.maxBytes = choice.maxBytes;
  CodedTrials trials(input, output, budget);
  const QualitySearch search = searchQuality(goal, trials);
  told.encodes = search.encodes;
  // Quality 0 comes back only when a size limit is set and even the lowest quality is too big;
  // nothing is written then.
  if (search.quality == 0) {
    told.smallestBytes = search.smallestBytes;
    failWrite("Cannot be made smaller than " + bytesText(choice.maxBytes) +
              " (smallest: " + bytesText(search.smallestBytes) + ")");
  }
  told.quality = search.quality;
  // After a target search the score is already cached, so this decodes again only when a score was
  // asked without a target.
  if (choice.score || choice.target > 0) {
    told.similarity = trials.similarityOf(search.quality);
    told.scored = true;
  }
  // searchQuality keeps only the chosen output, so its bytes are still held here.
  const CodedOutput& chosen = trials.output(search.quality);
  AtomicOutput out(outputPath, placement);
  // A short write fails before commit, so AtomicOutput never commits a partial file.
  if (std::fwrite(chosen.data(), 1, chosen.size(), out.stream()) != chosen.size())
    failWrite("Cannot write output file: " + errnoText(errno));
  out.commit();
}

double scoreWrittenOutput(const SourceMaker& input, Format output, const std::string& outputPath,
                          int folderFd, MemoryBudget& budget) {
  // Read back as written: a failure here is the output's, not the input's.
  try {
    InputFile written(outputPath, folderFd);
    return scoreCoded(input, output, written, budget);
  } catch (const ConvertError& error) {
    // Errors already on the write side pass through as they are; any other, from reading the
    // output back, is rethrown by failWrite with its message.
    if (error.side() == Side::Write) throw;
    failWrite("The output cannot be read back: " + error.message());
  }
}

}  // namespace pixmorph

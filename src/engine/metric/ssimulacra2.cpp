#include "metric/ssimulacra2.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "metric/metric_scale.h"

namespace pixmorph {
namespace {

constexpr unsigned kMostScales = 6;
constexpr uint32_t kSmallestSide = 8;
constexpr double kBlurSigma = 1.5;
// The backgrounds an image with alpha is seen on, as sRGB levels.
constexpr float kDarkBackground = 0.1f;
constexpr float kLightBackground = 0.9f;

// The published weights of the 108 error norms, in the order they are summed: per XYB
// component, per scale from 1:1, per norm (mean, then 4-norm): SSIM, ringing, blurring.
// An image too small for six scales has fewer norms, which take the first weights in
// this order: the published metric sums them so.
constexpr double kWeights[108] = {
    0.0, 0.0007376606707406586, 0.0,  // X 1:1 1-norm
    0.0, 0.0007793481682867309, 0.0,  // X 1:1 4-norm
    0.0, 0.0004371155730107379, 0.0,  // X 1:2 1-norm
    1.1041726426657346, 0.00066284834129271, 0.00015231632783718752,  // X 1:2 4-norm
    0.0, 0.0016406437456599754, 0.0,  // X 1:4 1-norm
    1.8422455520539298, 11.441172603757666, 0.0,  // X 1:4 4-norm
    0.0007989109436015163, 0.000176816438078653, 0.0,  // X 1:8 1-norm
    1.8787594979546387, 10.94906990605142, 0.0,  // X 1:8 4-norm
    0.0007289346991508072, 0.9677937080626833, 0.0,  // X 1:16 1-norm
    0.00014003424285435884, 0.9981766977854967, 0.00031949755934435053,  // X 1:16 4-norm
    0.0004550992113792063, 0.0, 0.0,  // X 1:32 1-norm
    0.0013648766163243398, 0.0, 0.0,  // X 1:32 4-norm
    0.0, 0.0, 0.0,  // Y 1:1 1-norm
    7.466890328078848, 0.0, 17.445833984131262,  // Y 1:1 4-norm
    0.0006235601634041466, 0.0, 0.0,  // Y 1:2 1-norm
    6.683678146179332, 0.00037724407979611296, 1.027889937768264,  // Y 1:2 4-norm
    225.20515300849274, 0.0, 0.0,  // Y 1:4 1-norm
    19.213238186143016, 0.0011401524586618361, 0.001237755635509985,  // Y 1:4 4-norm
    176.39317598450694, 0.0, 0.0,  // Y 1:8 1-norm
    24.43300999870476, 0.28520802612117757, 0.0004485436923833408,  // Y 1:8 4-norm
    0.0, 0.0, 0.0,  // Y 1:16 1-norm
    34.77906344483772, 44.835625328877896, 0.0,  // Y 1:16 4-norm
    0.0, 0.0, 0.0,  // Y 1:32 1-norm
    0.0, 0.0, 0.0,  // Y 1:32 4-norm
    0.0, 0.0008680556573291698, 0.0,  // B 1:1 1-norm
    0.0, 0.0, 0.0,  // B 1:1 4-norm
    0.0, 0.0005313191874358747, 0.0,  // B 1:2 1-norm
    0.00016533814161379112, 0.0, 0.0,  // B 1:2 4-norm
    0.0, 0.0, 0.0,  // B 1:4 1-norm
    0.0004179171803251336, 0.0017290828234722833, 0.0,  // B 1:4 4-norm
    0.0020827005846636437, 0.0, 0.0,  // B 1:8 1-norm
    8.826982764996862, 23.19243343998926, 0.0,  // B 1:8 4-norm
    95.1080498811086, 0.9863978034400682, 0.9834382792465353,  // B 1:16 1-norm
    0.0012286405048278493, 171.2667255897307, 0.9807858872435379,  // B 1:16 4-norm
    0.0, 0.0, 0.0,  // B 1:32 1-norm
    0.0005130064588990679, 0.0, 0.00010854057858411537,  // B 1:32 4-norm
};

float linearFromSrgb(float v) {
  return v <= 0.04045f ? v * (1.0f / 12.92f) : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

const std::array<float, 256>& linearOfLevel() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> made{};
    for (int level = 0; level < 256; ++level) {
      const double v = level / 255.0;
      made[level] = static_cast<float>(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
    return made;
  }();
  return table;
}

struct ScaleSize {
  uint32_t width, height;
};

// The sizes of the scales computed: each half the one before (rounded up), made while
// the one before is at least 8 pixels each way.
std::vector<ScaleSize> scaleSizes(uint32_t width, uint32_t height) {
  std::vector<ScaleSize> sizes = {{width, height}};
  while (sizes.size() < kMostScales && sizes.back().width >= kSmallestSide &&
         sizes.back().height >= kSmallestSide)
    sizes.push_back({(sizes.back().width + 1) / 2, (sizes.back().height + 1) / 2});
  return sizes;
}

uint32_t enlargement(uint32_t width, uint32_t height) {
  const uint32_t side = std::min(width, height);
  return side >= kSmallestSide || side == 0 ? 1 : (kSmallestSide + side - 1) / side;
}

}  // namespace

// The scales of one comparison, from 1:1 down.
class MetricPyramid {
 public:
  MetricPyramid(uint32_t width, uint32_t height) {
    const RecursiveGaussian blur = RecursiveGaussian::withSigma(kBlurSigma);
    const std::vector<ScaleSize> sizes = scaleSizes(width, height);
    scales_.resize(sizes.size());
    for (size_t i = sizes.size(); i-- > 0;) {
      MetricScale* next = i + 1 < sizes.size() ? scales_[i + 1].get() : nullptr;
      scales_[i] = std::make_unique<MetricScale>(sizes[i].width, sizes[i].height, blur, next);
    }
  }

  static uint64_t bytesFor(uint32_t width, uint32_t height) {
    const RecursiveGaussian blur = RecursiveGaussian::withSigma(kBlurSigma);
    uint64_t bytes = sizeof(MetricPyramid);
    for (const ScaleSize& size : scaleSizes(width, height))
      bytes += MetricScale::bytesFor(size.width, blur);
    return bytes;
  }

  void addRow(const float* planes) { scales_.front()->addRow(planes); }

  double score() {
    if (!finished_) scales_.front()->finish();
    finished_ = true;
    std::vector<ScaleErrors> errors;
    for (const auto& scale : scales_) errors.push_back(scale->errors());
    double sum = 0.0;
    size_t weight = 0;
    for (unsigned c = 0; c < 3; ++c) {
      for (const ScaleErrors& scale : errors) {
        for (unsigned norm = 0; norm < 2; ++norm) {
          sum += kWeights[weight++] * std::abs(scale.ssim[c][norm]);
          sum += kWeights[weight++] * std::abs(scale.ringing[c][norm]);
          sum += kWeights[weight++] * std::abs(scale.blurring[c][norm]);
        }
      }
    }
    // The weighted error, mapped onto the scale of subjective scores.
    sum *= 0.9562382616834844;
    sum = 2.326765642916932 * sum - 0.020884521182843837 * sum * sum +
          6.248496625763138e-05 * sum * sum * sum;
    return sum > 0 ? 100.0 - 10.0 * std::pow(sum, 0.6276336467831387) : 100.0;
  }

 private:
  std::vector<std::unique_ptr<MetricScale>> scales_;
  bool finished_ = false;
};

Ssimulacra2::Ssimulacra2(uint32_t width, uint32_t height, bool alpha)
    : width_(width), height_(height), alpha_(alpha), enlarge_(enlargement(width, height)) {
  const uint32_t w = width * enlarge_, h = height * enlarge_;
  for (int i = 0; i < (alpha ? 2 : 1); ++i) pyramids_.push_back(std::make_unique<MetricPyramid>(w, h));
  linear_.resize(size_t{w} * 6);
}

Ssimulacra2::~Ssimulacra2() = default;

uint64_t Ssimulacra2::bytesFor(uint32_t width, uint32_t height, bool alpha) {
  const uint32_t k = enlargement(width, height);
  const uint64_t w = uint64_t{width} * k, h = uint64_t{height} * k;
  return sizeof(Ssimulacra2) + w * 6 * sizeof(float) +
         (alpha ? 2 : 1) * MetricPyramid::bytesFor(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
}

void Ssimulacra2::addRows(const uint8_t* reference, size_t referenceStride,
                          const uint8_t* distorted, size_t distortedStride, uint32_t count) {
  for (uint32_t i = 0; i < count && rowsAdded_ < height_; ++i, ++rowsAdded_)
    addRow(reference + i * referenceStride, distorted + i * distortedStride);
}

void Ssimulacra2::addRow(const uint8_t* reference, const uint8_t* distorted) {
  const size_t w = size_t{width_} * enlarge_;
  const unsigned channels = alpha_ ? 4 : 3;
  const std::array<float, 256>& linearOf = linearOfLevel();
  for (size_t p = 0; p < pyramids_.size(); ++p) {
    const float background = p == 0 ? kDarkBackground : kLightBackground;
    for (unsigned image = 0; image < 2; ++image) {
      const uint8_t* row = image == 0 ? reference : distorted;
      for (unsigned c = 0; c < 3; ++c) {
        float* plane = linear_.data() + (image * 3 + c) * w;
        for (uint32_t x = 0; x < width_; ++x) {
          const uint8_t* pixel = row + size_t{x} * channels;
          float value;
          if (alpha_) {
            // Blended as stored, in sRGB levels.
            const float a = pixel[3] * (1.0f / 255.0f);
            value = linearFromSrgb(a * (pixel[c] * (1.0f / 255.0f)) + (1.0f - a) * background);
          } else {
            value = linearOf[pixel[c]];
          }
          std::fill_n(plane + size_t{x} * enlarge_, enlarge_, value);
        }
      }
    }
    for (uint32_t repeat = 0; repeat < enlarge_; ++repeat) pyramids_[p]->addRow(linear_.data());
  }
}

double Ssimulacra2::score() {
  if (width_ == 0 || height_ == 0) return 100.0;
  double worst = 100.0;
  for (auto& pyramid : pyramids_) worst = std::min(worst, pyramid->score());
  return worst;
}

}  // namespace pixmorph

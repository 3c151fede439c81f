/*
 * Builds ICC profiles with Little CMS for colour that a file gives as CICP codes or as a PNG gamma
 * with optional chromaticities, and sets up CMYK-to-sRGB transforms. Each public call creates its
 * own context through newContext, which silences Little CMS's error log so that failures show up
 * only as null results. Primaries and a tone curve are chosen from the codes and passed to
 * profileOf. profileOf builds an RGB or grey profile, and saved labels and serializes it with a
 * fixed header date. CmykToRgb takes ownership of the context and the transform it makes, so both
 * outlive make().
 */
#include "formats/shared/colour_profiles.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstring>
#include <type_traits>

namespace pixmorph {
namespace {

// Lets a std::unique_ptr free the Little CMS context when it goes out of scope.
struct ContextDeleter {
  void operator()(cmsContext c) const { cmsDeleteContext(c); }
};
using Context = std::unique_ptr<std::remove_pointer_t<cmsContext>, ContextDeleter>;
// Closes a profile handle when its owner goes out of scope.
struct ProfileDeleter {
  void operator()(cmsHPROFILE p) const { cmsCloseProfile(p); }
};
using Profile = std::unique_ptr<void, ProfileDeleter>;
// Frees a tone curve when its owner goes out of scope; profileOf takes its curve this way.
struct CurveDeleter {
  void operator()(cmsToneCurve* c) const { cmsFreeToneCurve(c); }
};
using Curve = std::unique_ptr<cmsToneCurve, CurveDeleter>;

// Little CMS reports errors through a handler; ours says nothing, the caller sees a
// null result.
void quiet(cmsContext, cmsUInt32Number, const char*) {}

// Returns null when Little CMS cannot create a context; callers then return an empty or null
// result.
Context newContext() {
  Context context(cmsCreateContext(nullptr, nullptr));
  if (context) cmsSetLogErrorHandlerTHR(context.get(), quiet);
  return context;
}

const cmsCIExyY kD65{0.3127, 0.3290, 1.0};

struct Primaries {
  cmsCIExyY white;
  cmsCIExyYTRIPLE rgb;
};

// Codes not listed give nullopt, and profileForCicp then returns empty. Several codes share one
// set of primaries, and each y is given as 1.0.
std::optional<Primaries> primariesOf(uint16_t code) {
  auto triple = [](double rx, double ry, double gx, double gy, double bx, double by) {
    return cmsCIExyYTRIPLE{{rx, ry, 1.0}, {gx, gy, 1.0}, {bx, by, 1.0}};
  };
  switch (code) {
    case 1:
    case 2: return Primaries{kD65, triple(0.640, 0.330, 0.300, 0.600, 0.150, 0.060)};
    case 4: return Primaries{{0.310, 0.316, 1.0}, triple(0.67, 0.33, 0.21, 0.71, 0.14, 0.08)};
    case 5: return Primaries{kD65, triple(0.64, 0.33, 0.29, 0.60, 0.15, 0.06)};
    case 6:
    case 7: return Primaries{kD65, triple(0.630, 0.340, 0.310, 0.595, 0.155, 0.070)};
    case 9: return Primaries{kD65, triple(0.708, 0.292, 0.170, 0.797, 0.131, 0.046)};
    case 11:
      return Primaries{{0.314, 0.351, 1.0}, triple(0.680, 0.320, 0.265, 0.690, 0.150, 0.060)};
    case 12: return Primaries{kD65, triple(0.680, 0.320, 0.265, 0.690, 0.150, 0.060)};
    case 22: return Primaries{kD65, triple(0.630, 0.340, 0.295, 0.605, 0.155, 0.077)};
    default: return std::nullopt;
  }
}

// Little CMS's parametric curve 4: Y = (aX + b)^g for X >= d, Y = cX below.
Curve curveOf(cmsContext context, uint16_t transfer) {
  // Example for transfer 2 or 13: X = 0.5 gives (0.5/1.055 + 0.0521)^2.4 = 0.526^2.4 ≈ 0.214, and
  // X below 0.04045 takes the linear branch X/12.92.
  auto type4 = [&](double g, double a, double b, double c, double d) {
    const cmsFloat64Number p[5] = {g, a, b, c, d};
    return Curve(cmsBuildParametricToneCurve(context, 4, p));
  };
  switch (transfer) {
    case 1:
    case 6:
    case 14:
    case 15:  // BT.709's, inverted
      return type4(1 / 0.45, 1 / 1.099, 0.099 / 1.099, 1 / 4.5, 0.081);
    case 2:
    case 13: return type4(2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045);
    case 4: return Curve(cmsBuildGamma(context, 2.2));
    case 5: return Curve(cmsBuildGamma(context, 2.8));
    case 8: return Curve(cmsBuildGamma(context, 1.0));
    default: return nullptr;  // PQ, HLG and the rest
  }
}

// The description tag is written only if its text could be allocated; a failure there still saves
// the profile without it.
std::vector<uint8_t> saved(cmsHPROFILE profile, const char* description) {
  cmsMLU* text = cmsMLUalloc(cmsGetProfileContextID(profile), 1);
  if (text) {
    cmsMLUsetASCII(text, "en", "US", description);
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
    cmsMLUfree(text);
  }
  cmsUInt32Number bytes = 0;
  // The first call with a null buffer only asks for the size. A zero size or a failure gives an
  // empty result.
  if (!cmsSaveProfileToMem(profile, nullptr, &bytes) || bytes == 0) return {};
  std::vector<uint8_t> icc(bytes);
  // At least the 128-byte ICC header is required, so the date field patched at byte 24 lies inside
  // the buffer.
  if (!cmsSaveProfileToMem(profile, icc.data(), &bytes) || bytes < 128) return {};
  // Little CMS dates the header with the clock; a fixed date (2000-01-01) makes the same
  // input give the same output bytes at any time.
  static constexpr uint8_t kDate[12] = {0x07, 0xD0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
  std::copy(std::begin(kDate), std::end(kDate), icc.begin() + 24);
  return icc;
}

std::vector<uint8_t> profileOf(cmsContext context, const Primaries& primaries, Curve curve,
                               bool gray, const char* description) {
  // A transfer with no curve, such as the default case of curveOf, yields no profile.
  if (!curve) return {};
  // All three channels use the one curve.
  cmsToneCurve* curves[3] = {curve.get(), curve.get(), curve.get()};
  Profile profile(gray ? cmsCreateGrayProfileTHR(context, &primaries.white, curve.get())
                       : cmsCreateRGBProfileTHR(context, &primaries.white, &primaries.rgb, curves));
  if (!profile) return {};
  return saved(profile.get(), description);
}

}  // namespace

// Returns an empty vector, not an error, for every case that needs no profile or cannot have one.
std::vector<uint8_t> profileForCicp(Cicp cicp, bool gray) {
  if (cicp.primaries == 2 && cicp.transfer == 2) return {};
  // These code pairs return empty before any context is made.
  if ((cicp.primaries == 1 || cicp.primaries == 2) && (cicp.transfer == 13 || cicp.transfer == 2))
    return {};
  const auto primaries = primariesOf(cicp.primaries);
  Context context = newContext();
  if (!primaries || !context) return {};
  return profileOf(context.get(), *primaries, curveOf(context.get(), cicp.transfer), gray,
                   "Colour given by the file's CICP description");
}

std::vector<uint8_t> profileForGamma(double fileGamma, const std::optional<Chromaticities>& chrm,
                                     bool gray) {
  // Written as a negation so that NaN is refused as well; for example 0.45 passes and 25 does not.
  if (!(fileGamma > 0.05 && fileGamma < 20)) return {};
  // 0.45455 is what sRGB files write; browsers and peers treat it as sRGB.
  if (!chrm && std::fabs(fileGamma - 0.45455) < 0.01) return {};
  // Code 1 is one of the cases primariesOf returns a value for, so the dereference holds.
  Primaries primaries = *primariesOf(1);
  if (chrm) {
    primaries.white = {chrm->whiteX, chrm->whiteY, 1.0};
    primaries.rgb = {{chrm->redX, chrm->redY, 1.0},
                     {chrm->greenX, chrm->greenY, 1.0},
                     {chrm->blueX, chrm->blueY, 1.0}};
    // Turning xyY into XYZ divides by y, so a y of zero or below is refused before Little CMS sees
    // it.
    if (primaries.white.y <= 0 || primaries.rgb.Red.y <= 0 || primaries.rgb.Green.y <= 0 ||
        primaries.rgb.Blue.y <= 0)
      return {};
  }
  Context context = newContext();
  if (!context) return {};
  // The file's encoding exponent is inverted for the decoding curve: 0.5 becomes a gamma of 2.0.
  return profileOf(context.get(), primaries, Curve(cmsBuildGamma(context.get(), 1 / fileGamma)),
                   gray, "Colour given by the file's gamma");
}

std::optional<CmykToRgb> CmykToRgb::make(std::span<const uint8_t> icc, bool inverted) {
  Context context = newContext();
  // Anything shorter than an ICC header is refused without parsing.
  if (!context || icc.size() < 128) return std::nullopt;
  Profile cmyk(cmsOpenProfileFromMemTHR(context.get(), icc.data(),
                                        static_cast<cmsUInt32Number>(icc.size())));
  if (!cmyk || cmsGetColorSpace(cmyk.get()) != cmsSigCmykData) return std::nullopt;
  Profile srgb(cmsCreate_sRGBProfileTHR(context.get()));
  if (!srgb) return std::nullopt;
  // Perceptual: the A2B0 table a CMYK profile is made around, and what browsers use.
  cmsHTRANSFORM transform =
      cmsCreateTransformTHR(context.get(), cmyk.get(), inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8,
                            srgb.get(), TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
  if (!transform) return std::nullopt;
  CmykToRgb made;
  // The context is released into `made` so that it outlives this call alongside the transform
  // created in it.
  made.context_.reset(context.release());
  made.transform_.reset(transform);
  return made;
}

void CmykToRgb::ContextDeleter::operator()(void* context) const {
  cmsDeleteContext(static_cast<cmsContext>(context));
}

void CmykToRgb::TransformDeleter::operator()(void* transform) const {
  cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform));
}

void CmykToRgb::convert(const uint8_t* cmyk, uint8_t* rgb, size_t pixels) const {
  cmsDoTransform(static_cast<cmsHTRANSFORM>(transform_.get()), cmyk, rgb,
                 static_cast<cmsUInt32Number>(pixels));
}

}  // namespace pixmorph

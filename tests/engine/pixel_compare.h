#pragma once

// Pixel comparison of two decoded images for the engine tests.

#include <QImage>
#include <QString>

#include <filesystem>
#include <string>

// Reads an image as a viewer shows it: EXIF orientation applied.
QImage read_upright(const std::filesystem::path& path);

// True when the image holds more than 8 bits per sample.
bool is_deep(const QImage& image);

struct PixelRules {
    // Largest difference per 8-bit sample beyond exact equality, for a difference that a
    // test accepts with its reason. Rounding 16-bit samples to 8 bits adds one by itself.
    int tolerance = 0;
    // Compare only alpha where the reference is fully transparent (its colour is invisible
    // and some readers replace it).
    bool ignore_colour_under_full_transparency = false;
};

// Empty when equal under the rules; otherwise a description of the first difference.
// Both are compared as 16-bit RGBA when both are deep, otherwise as 8-bit RGBA, where a
// deep reference may differ by one more (the output rounded its samples to 8 bits).
std::string first_pixel_difference(const QImage& reference, const QImage& actual, const PixelRules& rules);

// Mean absolute difference per RGB sample (0 to 255) between the reference laid onto a
// white background and the actual image (which has no alpha); -1 if the sizes differ.
double mean_difference_on_white(const QImage& reference, const QImage& actual);

// The reference laid onto white, coded by Qt's JPEG writer (libjpeg, chroma 4:2:0) at the
// quality given and decoded again: what a sound JPG of the same pixels looks like.
QImage jpeg_round_trip_on_white(const QImage& reference, int quality);

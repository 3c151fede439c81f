/* pixmorph: converts one image file (BMP, PNG, JPG, GIF, WebP, TIFF, AVIF or HEIC/HEIF;
 * the first frame or page of several) into BMP, PNG, JPG, WebP, TIFF or AVIF.
 *
 * The one entry point reads input_path and writes output_path; the output format
 * follows the output path's extension (bmp, png, jpg, jpeg, webp, tif, tiff, avif in
 * any case); jpg_quality (1 to 100) applies to the lossy ones (JPG, WebP, AVIF). The
 * output is written to an unnamed temporary file in the target's folder and put
 * in place only when complete, so a failed or killed call never damages an
 * existing file and leaves nothing behind. A replaced file keeps its permission
 * bits, without set-user-ID, set-group-ID and sticky. The input must be a regular
 * file; it is opened without blocking.
 *
 * Memory is bounded: one call holds at most 1 GiB (decoded images, the codecs'
 * buffers, the rows in flight) and refuses a file that needs more with "Image
 * too large". Calls running at once share a pool of a quarter of physical memory
 * (at least 1 GiB); a call that needs more than is free waits for it.
 *
 * message receives at most 254 characters and a terminating zero ("No Error" on
 * success); the result is the number of characters written. *error_side is set to
 * 1 when reading the input failed and to -1 when writing the output failed, and is
 * left alone on success. The unused arguments are reserved and ignored; mode holds
 * the bits below (0 for none).
 *
 * The call keeps no global state: different files may be converted at the same
 * time on different threads. No exception ever leaves it.
 */
#ifndef PIXMORPH_H
#define PIXMORPH_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define PIXMORPH_API __declspec(dllexport)
#else
#define PIXMORPH_API __attribute__((visibility("default")))
#endif

enum { PIXMORPH_MESSAGE_CAPACITY = 255 };

/* The messages callers may compare against; every other message says what went wrong
 * in its own words. Written without the point a caller may add. */
#define PIXMORPH_MESSAGE_NO_ERROR "No Error"
#define PIXMORPH_MESSAGE_UNSUPPORTED_OPTION "Unsupported file format option"
#define PIXMORPH_MESSAGE_INPUT_FORMAT_NOT_SUPPORTED "Input file format not supported"
#define PIXMORPH_MESSAGE_OUTPUT_FORMAT_NOT_SUPPORTED "Output file format not supported"
#define PIXMORPH_MESSAGE_INVALID_BITS_PER_PIXEL "Invalid bits per pixel for this file format"

/* An output in the making that is not an unnamed file has a hidden name beside its
 * target: "." NAME "." RANDOM PIXMORPH_UNFINISHED_SUFFIX, where NAME is the target's name
 * (its first 200 bytes) and RANDOM is PIXMORPH_UNFINISHED_RANDOM_LENGTH letters and
 * digits. Callers that make files of their own name them alike, so that one rule finds
 * what a killed process left behind. */
#define PIXMORPH_UNFINISHED_SUFFIX ".part"
enum { PIXMORPH_UNFINISHED_RANDOM_LENGTH = 6 };

/* Bits of the mode argument. With PIXMORPH_MODE_NO_REPLACE the output is put in place
 * only if nothing stands at output_path when the conversion completes: a file that
 * appeared there meanwhile is kept, and the call fails on the write side. */
enum { PIXMORPH_MODE_NO_REPLACE = 1 };
/* With PIXMORPH_MODE_KEEP_INPUT_TIME the output is given the modification time of the
 * input it was read from before it is put in place, so no file with another time ever
 * stands under the output's name. */
enum { PIXMORPH_MODE_KEEP_INPUT_TIME = 2 };

PIXMORPH_API int32_t convert_graphics_file_2(const char* unused1, const char* input_path,
                                             const char* unused3, const char* output_path,
                                             int32_t unused5, int32_t jpg_quality, int32_t unused7,
                                             int32_t mode, char* message, int32_t* error_side);

#ifdef __cplusplus
}
#endif

#endif

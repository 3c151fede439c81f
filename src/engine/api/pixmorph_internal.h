/* The library's internal entry points, for the program built with it and never
 * installed: one input decoded once, then encoded into several outputs (a sweep of
 * JPG qualities, other formats), from several threads at once.
 *
 * Each output is written exactly as convert_graphics_file_2 would write it from the
 * input, through the same temporary-file placement and mode bits, and reported with
 * the same message and side, a failed decoding included (once per output). The held
 * image and every encode in flight count in the process's memory pool beside the
 * library's other conversions.
 */
#ifndef PIXMORPH_INTERNAL_H
#define PIXMORPH_INTERNAL_H

#include "include/pixmorph.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct pixmorph_decoded pixmorph_decoded;

/* Reads and decodes input_path. message and error_side tell how it went, as
 * convert_graphics_file_2 would ("No Error", or the failure to read, which the handle
 * keeps and every encode reports again). Returns null only when not even the handle
 * can be made (then message says so). */
PIXMORPH_API pixmorph_decoded* pixmorph_internal_decode(const char* input_path, char* message,
                                                        int32_t* error_side);

/* As pixmorph_internal_decode, but a JPEG held as its planes is only opened: its rows
 * are decoded by pixmorph_internal_finish_decoding, or by the first encode if that
 * comes first, while encodes on other threads use each row as soon as it is decoded.
 * message and error_side tell how the reading went so far. */
PIXMORPH_API pixmorph_decoded* pixmorph_internal_open(const char* input_path, char* message,
                                                      int32_t* error_side);

/* Decodes what is left of an opened input on the calling thread (or waits while another
 * thread does) and tells how the whole decoding went, as pixmorph_internal_decode. */
PIXMORPH_API int32_t pixmorph_internal_finish_decoding(const pixmorph_decoded* decoded,
                                                       char* message, int32_t* error_side);

/* Writes output_path from the decoded input, as convert_graphics_file_2 with the same
 * arguments would (PIXMORPH_MODE_KEEP_INPUT_TIME aside, which only the convert entries
 * follow). Safe to call on several threads at once for one handle. */
PIXMORPH_API int32_t pixmorph_internal_encode(const pixmorph_decoded* decoded,
                                              const char* output_path, int32_t jpg_quality,
                                              int32_t mode, char* message, int32_t* error_side);

/* As pixmorph_internal_encode, with output_name taken relative to output_folder_fd, a
 * folder the caller holds open (O_PATH will do): everything the call creates, links or
 * renames there is reached through that descriptor (openat, linkat, renameat2), so a
 * folder swapped for a link to another one meanwhile redirects nothing. */
PIXMORPH_API int32_t pixmorph_internal_encode_at(const pixmorph_decoded* decoded,
                                                 int output_folder_fd, const char* output_name,
                                                 int32_t jpg_quality, int32_t mode, char* message,
                                                 int32_t* error_side);

/* pixmorph_internal_convert for input_path (on up to `threads` threads), with the output
 * placed as by pixmorph_internal_encode_at. */
PIXMORPH_API int32_t pixmorph_internal_convert_at(const char* input_path, int output_folder_fd,
                                                  const char* output_name, int32_t jpg_quality,
                                                  int32_t mode, int32_t threads, char* message,
                                                  int32_t* error_side);

/* pixmorph_internal_convert_at with input_name taken relative to input_folder_fd, a
 * folder the caller holds open (O_PATH will do), so that a folder of a tree swapped for
 * a link meanwhile redirects no read and no path grows with the tree's depth. */
PIXMORPH_API int32_t pixmorph_internal_convert_from_at(int input_folder_fd, const char* input_name,
                                                       int output_folder_fd, const char* output_name,
                                                       int32_t jpg_quality, int32_t mode,
                                                       int32_t threads, char* message,
                                                       int32_t* error_side);

/* Frees the handle and what it holds; no encode may be running on it. */
PIXMORPH_API void pixmorph_internal_release(pixmorph_decoded* decoded);

/* Converts input_path into output_path as convert_graphics_file_2 would, on up to
 * `threads` threads: the calling thread and threads - 1 that the call starts and joins
 * before it returns (1 or less: the calling thread alone). The output is the same
 * image whatever the count; a large PNG is compressed in bands, one per thread at a
 * time. The caller decides how many cores one conversion may have, for example all of
 * them for a single file and one for each file of a batch. */
PIXMORPH_API int32_t pixmorph_internal_convert(const char* input_path, const char* output_path,
                                               int32_t jpg_quality, int32_t mode, int32_t threads,
                                               char* message, int32_t* error_side);

#ifdef __cplusplus
}
#endif

#endif

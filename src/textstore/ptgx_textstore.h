/* ptgx_textstore: the program-text store behind three plain C calls.
 *
 * ptgx_lt loads a program-text file into the one process-wide store (replacing what
 * was loaded before); ptgx_gt copies text number N out of it; ptgx_new_file_creatable
 * tells whether a new file may be created under a name now. The store is guarded by a
 * mutex, so the calls are safe from any thread, and no exception ever leaves them.
 *
 * File format (UTF-8): one text per line, "<number> <text>", the number a decimal
 * in -32768..32767 followed by one or more blanks or tabs, the text running to the end
 * of the line (a CR before the LF is dropped). Blank lines and lines whose first
 * non-blank character is '#' are comments. A text holds at most
 * PTGX_TEXT_MAX_BYTES bytes, so it fits a 1024-byte buffer with its closing zero.
 *
 * Result of ptgx_lt: the number of texts loaded (> 0), or
 *    0  the file holds no text
 *   -1  the file cannot be opened (missing, no permission)
 *   -3  the file is larger than PTGX_TEXT_MAX_FILE_BYTES or has more than
 *       PTGX_TEXT_MAX_LINES lines
 *   -4  the file is not UTF-8 text (a zero byte, an invalid sequence), or a line is
 *       neither a comment nor "<number> <text>"
 *   -6  the file is empty (0 bytes)
 *   -7  reading the opened file failed (for example, the path is a folder)
 *   -8  out of memory
 *   -500 - L   line L holds a number without a text
 *   -1000 - L  the text of line L is longer than PTGX_TEXT_MAX_BYTES
 *   -1500 - L  line L repeats a number of an earlier line
 * L is the 1-based line number; the line limit keeps it within 1..500.
 */
#ifndef PTGX_TEXTSTORE_H
#define PTGX_TEXTSTORE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { PTGX_TEXT_MAX_BYTES = 1023, PTGX_TEXT_MAX_LINES = 500, PTGX_TEXT_MAX_FILE_BYTES = 1 << 20 };

/* Loads the file at path (UTF-8, NUL-terminated). reserved is ignored (pass 0). */
int32_t ptgx_lt(const char* path, int32_t reserved);

/* Copies text `number` into buffer: at most capacity - 1 bytes, cut at a character
 * boundary, followed by a zero byte. Returns the number of bytes copied (without the
 * zero), or 0 when there is no such text, nothing is loaded or capacity < 2. The language
 * index and the start-up flag are accepted and ignored: there is one language. */
int32_t ptgx_gt(int32_t number, int32_t language, char* buffer, int32_t capacity, int32_t startup_flag);

/* 1 when a new file can be created at path now: nothing (not even a dangling link)
 * stands there, its folder exists and is writable and the name is a valid file name.
 * 0 otherwise. Nothing is created. */
int32_t ptgx_new_file_creatable(const char* path);

#ifdef __cplusplus
}
#endif

#endif

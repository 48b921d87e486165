/* The interface of a frame-hook module (option vhook): a shared object that
 * exports these C functions under the names "Configure", "Process" and
 * "Release". "Process" is required; "Configure" is required when the option
 * passes words after the module name; "Release" is optional.
 *
 * This header is plain C so that modules can include it. */
#ifndef VASK_ENGINE_FRAME_HOOK_API_H
#define VASK_ENGINE_FRAME_HOOK_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A decoded picture: up to four planes and the byte length of their lines. */
typedef struct TFrameHookPicture {
  uint8_t* data[4];
  int linesize[4];
} TFrameHookPicture;

/* Called once when the hook is added, with the hook's context slot (initially
 * null) and the option's words, the module name first. Non-zero refuses the
 * hook. */
typedef int (*TFrameHookConfigure)(void** ctx, int argc, char* argv[]);

/* Called for every decoded picture of the input: its pixel format (the media
 * libraries' number), size and time in microseconds. The module may paint on
 * the picture in place. */
typedef void (*TFrameHookProcess)(void* ctx, TFrameHookPicture* picture, int pix_fmt, int width, int height,
                                  int64_t pts);

/* Called once when the engine lets the hook go. */
typedef void (*TFrameHookRelease)(void* ctx);

#ifdef __cplusplus
}
#endif

#endif

/* A frame-hook module for the engine tests, built in three variants:
 * vask_hook_full exports Configure, Process and Release; vask_hook_noprocess
 * lacks Process and vask_hook_noconfigure lacks Configure. Configure refuses
 * the word "fail" and keeps the words it was given; probes let the tests
 * read them and count the configurations and releases (other tests of the
 * same process may have configured the module before). */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "engine/hooks/frame_hook_api.h"

enum { kMaxHooks = 64 };

static char configuredWords[kMaxHooks][512];
static int configuredCount;
static int releasedCount;

#ifndef VASK_HOOK_noconfigure
int Configure(void** ctx, int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "fail") == 0) return -1;
  }
  if (configuredCount < kMaxHooks) {
    char* words = configuredWords[configuredCount++];
    words[0] = '\0';
    for (int i = 0; i < argc; ++i) {
      if (i > 0) strncat(words, ",", 511 - strlen(words));
      strncat(words, argv[i], 511 - strlen(words));
    }
  }
  int* count = malloc(sizeof *count);
  if (!count) return -1;
  *count = argc;
  *ctx = count;
  return 0;
}
#endif

#ifndef VASK_HOOK_noprocess
void Process(void* ctx, TFrameHookPicture* picture, int pix_fmt, int width, int height, int64_t pts) {
  (void)ctx;
  (void)pix_fmt;
  (void)pts;
  if (picture && picture->data[0] && width > 0 && height > 0) picture->data[0][0] = 0xFF;
}
#endif

void Release(void* ctx) {
  free(ctx);
  ++releasedCount;
}

const char* VaskHookConfiguredWords(int index) {
  return index >= 0 && index < configuredCount ? configuredWords[index] : "";
}

int VaskHookConfiguredCount(void) { return configuredCount; }

int VaskHookReleased(void) { return releasedCount; }

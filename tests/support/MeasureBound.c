// Test shim, preloaded into a worker: every text handed to the layout's measurement (FriBidi's character
// types, HarfBuzz's buffer) is held to the length in QUORVEL_LONGEST_MEASURED_TEXT (bytes or code points).
// A longer one ends the process at once with "TEXT_MEASURED_WHOLE length=<n>" on standard error, so a text
// that reaches the measurement unbounded is caught on its first call, however fast the machine.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// The two entry points as their libraries export them (FriBidiChar and FriBidiCharType are 32-bit,
// FriBidiStrIndex an int; the HarfBuzz buffer is only passed on).
typedef uint32_t FriBidiChar;
typedef uint32_t FriBidiCharType;
typedef int FriBidiStrIndex;
typedef struct hb_buffer_t hb_buffer_t;

static void holdToBound(long length) {
  const char* bound = getenv("QUORVEL_LONGEST_MEASURED_TEXT");
  if (bound == NULL || length <= atol(bound)) return;
  char line[64];
  const int size = snprintf(line, sizeof line, "TEXT_MEASURED_WHOLE length=%ld\n", length);
  (void)!write(STDERR_FILENO, line, (size_t)size);
  _exit(70);
}

void fribidi_get_bidi_types(const FriBidiChar* str, const FriBidiStrIndex len, FriBidiCharType* btypes) {
  typedef void (*Types)(const FriBidiChar*, FriBidiStrIndex, FriBidiCharType*);
  static Types real = NULL;
  if (real == NULL) real = (Types)dlsym(RTLD_NEXT, "fribidi_get_bidi_types");
  holdToBound(len);
  real(str, len, btypes);
}

void hb_buffer_add_utf8(hb_buffer_t* buffer, const char* text, int text_length, unsigned int item_offset,
                        int item_length) {
  typedef void (*Add)(hb_buffer_t*, const char*, int, unsigned int, int);
  static Add real = NULL;
  if (real == NULL) real = (Add)dlsym(RTLD_NEXT, "hb_buffer_add_utf8");
  holdToBound(text_length < 0 ? (long)strlen(text) : text_length);
  real(buffer, text, text_length, item_offset, item_length);
}

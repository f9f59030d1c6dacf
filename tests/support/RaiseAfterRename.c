// Test shim, preloaded into a worker: the moment a partial PDF has been renamed to its final name, the
// process sends itself SIGTERM, as a parent's time limit could. Nothing else changes.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>

int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, unsigned int flags) {
  typedef int (*Rename)(int, const char*, int, const char*, unsigned int);
  static Rename real = NULL;
  if (real == NULL) real = (Rename)dlsym(RTLD_NEXT, "renameat2");
  const int result = real(olddirfd, oldpath, newdirfd, newpath, flags);
  if (result == 0 && strstr(oldpath, "/.partial-") != NULL) raise(SIGTERM);
  return result;
}

// A stand-in LAME library that lacks some entries, to show what the loader does
// with them. FAKE_LAME_NO_INIT leaves out lame_init; otherwise hip_decode1_headers
// is missing.
#include <cstddef>

namespace {
int g_dummy;
}

extern "C" {
#ifndef FAKE_LAME_NO_INIT
__attribute__((visibility("default"))) void *lame_init() { return &g_dummy; }
#endif
__attribute__((visibility("default"))) int lame_close(void *) { return 0; }
__attribute__((visibility("default"))) int lame_set_decode_only(void *, int) { return 0; }
__attribute__((visibility("default"))) int lame_init_params(void *) { return 0; }
__attribute__((visibility("default"))) void *hip_decode_init() { return &g_dummy; }
__attribute__((visibility("default"))) int hip_decode_exit(void *) { return 0; }
__attribute__((visibility("default"))) int hip_decode1(void *, unsigned char *, size_t, short *, short *) { return 0; }
}

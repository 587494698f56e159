// Takes memory away from velt: preloaded into a dynamically linked velt, or, for the statically
// linked one (which a preloaded library cannot reach), linked into a test build of it whose calls
// of malloc, calloc and realloc the linker redirects here (--wrap; VELT_ALLOC_WRAP). By default
// only the allocation of the design store fails (calloc of MAX_DESIGN records of attr_rec); every
// other call is served as usual. With VELT_FAIL_ALLOC_AT=N only the N-th call of malloc, calloc or
// realloc fails instead, and VELT_FAIL_ALLOC_COUNT=path writes the number of calls made to that
// file when velt ends.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>

#include "design/history.h"

#ifdef VELT_ALLOC_WRAP
extern "C" void* __real_malloc(std::size_t size);
extern "C" void* __real_calloc(std::size_t n, std::size_t size);
extern "C" void* __real_realloc(void* p, std::size_t size);
#define SERVE_MALLOC __real_malloc
#define SERVE_CALLOC __real_calloc
#define SERVE_REALLOC __real_realloc
#define SHIM_MALLOC __wrap_malloc
#define SHIM_CALLOC __wrap_calloc
#define SHIM_REALLOC __wrap_realloc
#else
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t n, std::size_t size);
extern "C" void* __libc_realloc(void* p, std::size_t size);
#define SERVE_MALLOC __libc_malloc
#define SERVE_CALLOC __libc_calloc
#define SERVE_REALLOC __libc_realloc
#define SHIM_MALLOC malloc
#define SHIM_CALLOC calloc
#define SHIM_REALLOC realloc
#endif

namespace {

long calls = 0;
long fail_at = -1;  // 0: the store only

#ifdef VELT_ALLOC_WRAP
// In the static program the C library's own start-up allocates before any constructor runs, as
// the dynamic loader does for a dynamically linked one; neither is counted. Counting starts
// before the constructors of the C++ runtime and of Velt.
bool counting = false;
__attribute__((constructor(101))) void start_counting() {
    counting = true;
}
#else
constexpr bool counting = true;
#endif

// True when this call is to fail.
bool take_away() {
    if (!counting) return false;
    if (fail_at < 0) {
        const char* at = std::getenv("VELT_FAIL_ALLOC_AT");
        fail_at = at ? std::strtol(at, nullptr, 10) : 0;
    }
    return ++calls == fail_at;
}

__attribute__((destructor)) void write_count() {
    const char* path = std::getenv("VELT_FAIL_ALLOC_COUNT");
    if (path == nullptr) return;
    char digits[24];
    std::size_t n = 0;
    for (long v = calls; n == 0 || v > 0; v /= 10)
        digits[n++] = static_cast<char>('0' + v % 10);
    char text[24];
    for (std::size_t i = 0; i < n; ++i)
        text[i] = digits[n - 1 - i];
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    if (write(fd, text, n) < 0) {
    }
    close(fd);
}

}  // namespace

extern "C" void* SHIM_MALLOC(std::size_t size) {
    return take_away() ? nullptr : SERVE_MALLOC(size);
}

extern "C" void* SHIM_REALLOC(void* p, std::size_t size) {
    return take_away() ? nullptr : SERVE_REALLOC(p, size);
}

extern "C" void* SHIM_CALLOC(std::size_t n, std::size_t size) {
    if (take_away()) return nullptr;
    if (fail_at == 0 && n == MAX_DESIGN && size == sizeof(attr_rec)) return nullptr;
    return SERVE_CALLOC(n, size);
}

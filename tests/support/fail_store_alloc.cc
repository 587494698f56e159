// Preloaded into velt to take memory away from it. By default only the allocation of the design
// store fails (calloc of MAX_DESIGN records of attr_rec); every other call is served as usual.
// With VELT_FAIL_ALLOC_AT=N only the N-th call of malloc, calloc or realloc fails instead, and
// VELT_FAIL_ALLOC_COUNT=path writes the number of calls made to that file when velt ends.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>

#include "design/history.h"

extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t n, std::size_t size);
extern "C" void* __libc_realloc(void* p, std::size_t size);

namespace {

long calls = 0;
long fail_at = -1;  // 0: the store only

// True when this call is to fail.
bool take_away() {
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

extern "C" void* malloc(std::size_t size) {
    return take_away() ? nullptr : __libc_malloc(size);
}

extern "C" void* realloc(void* p, std::size_t size) {
    return take_away() ? nullptr : __libc_realloc(p, size);
}

extern "C" void* calloc(std::size_t n, std::size_t size) {
    if (take_away()) return nullptr;
    if (fail_at == 0 && n == MAX_DESIGN && size == sizeof(attr_rec)) return nullptr;
    return __libc_calloc(n, size);
}

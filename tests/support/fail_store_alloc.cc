// Preloaded into velt to make the allocation of its design store fail: calloc of 20 records
// returns null, every other call is served as usual.
#include <cstddef>

extern "C" void* __libc_calloc(std::size_t n, std::size_t size);

extern "C" void* calloc(std::size_t n, std::size_t size) {
    if (n == 20) return nullptr;
    return __libc_calloc(n, size);
}

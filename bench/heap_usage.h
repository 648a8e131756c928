#ifndef VEX_BENCH_HEAP_USAGE_H_
#define VEX_BENCH_HEAP_USAGE_H_

#include <cstddef>

namespace vex::bench {

// Bytes of heap in use now, malloc's own headers and mapped blocks
// included; 0 where the allocator cannot tell (under AddressSanitizer).
size_t HeapBytesInUse();

}  // namespace vex::bench

#endif  // VEX_BENCH_HEAP_USAGE_H_

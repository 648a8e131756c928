#include "bench/heap_usage.h"

#include <malloc.h>

namespace vex::bench {

size_t HeapBytesInUse() {
  const struct mallinfo2 info = mallinfo2();
  // Chunks handed out from the arenas, and blocks mapped on their own.
  return info.uordblks + info.hblkhd;
}

}  // namespace vex::bench

// A hint to fetch an address into cache ahead of its read: loops whose reads jump about memory
// ask a few iterations early, so that their cache misses overlap.
#ifndef MORVA_CORE_PREFETCH_H
#define MORVA_CORE_PREFETCH_H

namespace morva {

template <typename T>
inline void prefetch(const T* address) {
#if defined(__GNUC__)
  __builtin_prefetch(address);
#else
  (void)address;
#endif
}

}  // namespace morva

#endif

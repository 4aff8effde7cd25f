#pragma once

// Marks a function with plain loops to be built three times, for AVX-512 (x86-64-v4), AVX2
// (x86-64-v3) and the baseline, the best variant being picked when the program loads: the
// binary stays portable and every variant computes the same integers. Templates that such a
// function calls must be QUARZO_KERNEL_INLINE so that they are compiled into each variant.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define QUARZO_VECTOR_CLONES \
    __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#define QUARZO_KERNEL_INLINE inline __attribute__((always_inline))
#else
#define QUARZO_VECTOR_CLONES
#define QUARZO_KERNEL_INLINE inline
#endif

#pragma once

#include <QtGlobal>

#include <cstddef>

namespace quarzo::geometry {

// Results at least this large do not fit the processor's last-level cache: their rows are
// written past it (copyRowPastCache), so that the target is not first read into the cache only
// to be overwritten.
constexpr qsizetype kPastCacheBytes = qsizetype(16) << 20;

// Copies `bytes` bytes from `source` to `target` (which must not overlap), like memcpy, with
// stores that bypass the cache for the 16-byte-aligned part of the target. The stores are
// ordered before the function returns.
void copyRowPastCache(uchar* target, const uchar* source, std::size_t bytes);

}  // namespace quarzo::geometry

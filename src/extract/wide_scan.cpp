// The block search's loops over bytes, one version per vector width. Every version makes the same
// 64-bit masks of the same chunks, so the walk in fast_search.cpp does the same with any of them;
// the differential tests and the fuzz target run each.
//
// The AVX2 version carries a target attribute instead of the whole program being built for AVX2:
// the program must still run on a processor without it, and a build-wide flag would let the
// compiler use AVX2 anywhere. Which version runs is decided once, from the processor's own report
// of its features (which also tells whether the system saves the wide registers).
#include "extract/wide_scan.h"

#include <array>

#include "extract/report_input.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define MODALYX_SSE2_PATH 1
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define MODALYX_AVX2_PATH 1
#define MODALYX_AVX2 __attribute__((target("avx2,popcnt")))
#endif

namespace modalyx {

namespace {

SearchWidth chosen_width = SearchWidth::portable;
bool width_chosen = false;

// The counting side of a walk, the same for every width. A chunk's pieces are mostly its line
// feeds: a line of a piece or more before its line feed spans at least two whole chunks without
// one (any 199 bytes in a row hold two whole chunks), so only the line that ends after two quiet chunks
// (without a line feed) needs its length, and where a line starts is worked out only then, or when
// the walk stops, from the line feeds of the last two chunks. No step waits on the one before but
// for the count, and there is no branch on whether a chunk has a line feed, which no processor can
// foretell in text whose lines are a chunk or two long.
struct FeedCount {
  long long pieces;      // pieces ended before the next chunk
  std::size_t line;      // after two quiet chunks: a piece boundary of the line they belong to
  std::uint64_t feeds1;  // the line feeds of the chunk before the next, and of the one before that;
  std::uint64_t feeds2;  // none before the walk, whose first line starts at line

  explicit FeedCount(const ChunkWalk &walk) : pieces(walk.pieces), line(walk.line), feeds1(0), feeds2(0) {}

  // A piece boundary of the line holding the chunk at `at`, the next one.
  std::size_t line_at(std::size_t at) const {
    if (feeds1 != 0) return at - static_cast<std::size_t>(__builtin_clzll(feeds1));
    if (feeds2 != 0) return at - CHUNK - static_cast<std::size_t>(__builtin_clzll(feeds2));
    return line;
  }

  // Counts the chunk at `at` with the line feeds `feeds`.
  void add(std::size_t at, std::uint64_t feeds) {
    pieces += __builtin_popcountll(feeds);
    // The chunk before is quiet, and so is this one or the one before that: one test of one value
    // (the smaller of two masks is zero when either is), as the compiler would make a branch of
    // each part of a condition.
    if (__builtin_expect(static_cast<long>((feeds1 | (feeds < feeds2 ? feeds : feeds2)) == 0), 0) != 0) {
      if (feeds != 0)  // the line after two quiet chunks ends here
        pieces += static_cast<long long>((at + static_cast<std::size_t>(__builtin_ctzll(feeds)) - line) / PIECE);
      else if (feeds2 != 0)  // two quiet chunks from here: their line starts in the chunk before them
        line = at - CHUNK - static_cast<std::size_t>(__builtin_clzll(feeds2));
    }
    feeds2 = feeds1;
    feeds1 = feeds;
  }

  // Where the walk stands at the chunk at `at`.
  ChunkWalk at(std::size_t chunk) const { return ChunkWalk{chunk, pieces, line_at(chunk)}; }
};

#if defined(MODALYX_SSE2_PATH)
// Bit k set when byte k of the chunk at p is one of the count bytes given.
inline std::uint64_t any_of_sse2(const char *p, const __m128i *bytes, int count) {
  std::uint64_t mask = 0;
  for (std::size_t part = 0; part < 4; ++part) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * part));
    __m128i hit = _mm_cmpeq_epi8(v, bytes[0]);
    for (int k = 1; k < count; ++k) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, bytes[k]));
    mask |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit))) << (16 * part);
  }
  return mask;
}

// Bit k set when bytes k and k + 1 at p are the first two bytes of a watched marker. Looked at only
// in chunks that hold an anchor, so the markers' bytes are spread into vectors here, not for every
// walk.
inline std::uint64_t pairs_sse2(const char *p, const ScanTargets &targets) {
  __m128i first[MOST_WATCHED];
  __m128i second[MOST_WATCHED];
  for (int k = 0; k < targets.pair_count; ++k) {
    first[k] = _mm_set1_epi8(targets.first[static_cast<std::size_t>(k)]);
    second[k] = _mm_set1_epi8(targets.second[static_cast<std::size_t>(k)]);
  }
  std::uint64_t mask = 0;
  for (std::size_t part = 0; part < 4; ++part) {
    __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * part));
    __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * part + 1));
    __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(v0, first[0]), _mm_cmpeq_epi8(v1, second[0]));
    for (int k = 1; k < targets.pair_count; ++k)
      hit = _mm_or_si128(hit, _mm_and_si128(_mm_cmpeq_epi8(v0, first[k]), _mm_cmpeq_epi8(v1, second[k])));
    mask |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit))) << (16 * part);
  }
  return mask;
}

// The line-feed mask of a chunk's four parts.
inline std::uint64_t feeds_sse2(const __m128i *v) {
  const __m128i feed = _mm_set1_epi8('\n');
  std::uint64_t mask = 0;
  for (std::size_t part = 0; part < 4; ++part)
    mask |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v[part], feed))))
            << (16 * part);
  return mask;
}

// Bytes of v that are one of the anchors.
template <int ANCHORS>
inline __m128i anchored_sse2(__m128i v, const __m128i *anchors) {
  __m128i hit = _mm_cmpeq_epi8(v, anchors[0]);
  for (int k = 1; k < ANCHORS; ++k) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, anchors[k]));
  return hit;
}

template <int ANCHORS>
inline __m128i anchored_chunk_sse2(const __m128i *v, const __m128i *anchors) {
  return _mm_or_si128(_mm_or_si128(anchored_sse2<ANCHORS>(v[0], anchors), anchored_sse2<ANCHORS>(v[1], anchors)),
                      _mm_or_si128(anchored_sse2<ANCHORS>(v[2], anchors), anchored_sse2<ANCHORS>(v[3], anchors)));
}

// The chunk at p in four parts.
inline void load_sse2(const char *p, __m128i *v) {
  for (std::size_t part = 0; part < 4; ++part)
    v[part] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * part));
}

template <int ANCHORS>
int walk_chunks_sse2(const char *base, std::size_t to, const ScanTargets &targets, ChunkWalk *walk,
                     CandidateChunk *found) {
  std::size_t p = walk->at;
  if (p + CHUNK + 1 > to) return 0;
  __m128i anchors[ANCHORS];
  for (int k = 0; k < ANCHORS; ++k) anchors[k] = _mm_set1_epi8(targets.anchors[static_cast<std::size_t>(k)]);
  const __m128i reach0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(targets.reach.data()));
  const __m128i reach1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(targets.reach.data() + 16));
  FeedCount count(*walk);
  int noted = 0;
  // The chunk looked at: its anchors and line feeds, made a step ahead from the same load of its
  // bytes as the anchors at the start of the chunk after it.
  __m128i v[4];
  load_sse2(base + p, v);
  __m128i here = anchored_chunk_sse2<ANCHORS>(v, anchors);
  std::uint64_t feeds = feeds_sse2(v);
  // While the next chunk is whole in the region: most of the walk.
  for (; p + 2 * CHUNK <= to; p += CHUNK) {
    load_sse2(base + p + CHUNK, v);
    __m128i ahead = _mm_or_si128(_mm_and_si128(anchored_sse2<ANCHORS>(v[0], anchors), reach0),
                                 _mm_and_si128(anchored_sse2<ANCHORS>(v[1], anchors), reach1));
    if (_mm_movemask_epi8(_mm_or_si128(here, ahead)) != 0) {
      std::uint64_t pairs = pairs_sse2(base + p, targets);
      if (pairs != 0) {
        found[noted++] = {count.at(p), feeds, pairs};
        if (noted == MOST_CANDIDATE_CHUNKS) {
          count.add(p, feeds);
          *walk = count.at(p + CHUNK);
          return noted;
        }
      }
    }
    count.add(p, feeds);
    here = anchored_chunk_sse2<ANCHORS>(v, anchors);
    feeds = feeds_sse2(v);
  }
  // The last whole chunk, whose candidates may end in the bytes after it.
  if (p + CHUNK + 1 <= to) {
    std::uint64_t pairs = pairs_sse2(base + p, targets);
    if (pairs != 0) found[noted++] = {count.at(p), feeds, pairs};
    count.add(p, feeds);
    p += CHUNK;
  }
  *walk = count.at(p);
  return noted;
}

std::size_t count_feed_chunks_sse2(const char *base, std::size_t p, std::size_t to, long long *pieces,
                                   std::size_t *line) {
  const __m128i feed = _mm_set1_epi8('\n');
  long long counted = *pieces;
  std::size_t at = *line;
  for (; p + CHUNK <= to; p += CHUNK) {
    std::uint64_t mask = any_of_sse2(base + p, &feed, 1);
    if (mask == 0) continue;
    // Only the first line feed can end a line longer than a piece; the others are within a chunk.
    std::size_t first = p + static_cast<std::size_t>(__builtin_ctzll(mask));
    counted += static_cast<long long>((first - at) / PIECE) + __builtin_popcountll(mask);
    at = p + CHUNK - static_cast<std::size_t>(__builtin_clzll(mask));
  }
  *pieces = counted;
  *line = at;
  return p;
}
#endif

#if defined(MODALYX_AVX2_PATH)
// The same masks as the SSE2 versions, 32 bytes at a time.
MODALYX_AVX2 inline std::uint64_t any_of_avx2(const char *p, const __m256i *bytes, int count) {
  std::uint64_t mask = 0;
  for (std::size_t half = 0; half < 2; ++half) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32 * half));
    __m256i hit = _mm256_cmpeq_epi8(v, bytes[0]);
    for (int k = 1; k < count; ++k) hit = _mm256_or_si256(hit, _mm256_cmpeq_epi8(v, bytes[k]));
    mask |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(hit))) << (32 * half);
  }
  return mask;
}

MODALYX_AVX2 inline std::uint64_t pairs_avx2(const char *p, const ScanTargets &targets) {
  __m256i first[MOST_WATCHED];
  __m256i second[MOST_WATCHED];
  for (int k = 0; k < targets.pair_count; ++k) {
    first[k] = _mm256_set1_epi8(targets.first[static_cast<std::size_t>(k)]);
    second[k] = _mm256_set1_epi8(targets.second[static_cast<std::size_t>(k)]);
  }
  std::uint64_t mask = 0;
  for (std::size_t half = 0; half < 2; ++half) {
    __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32 * half));
    __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32 * half + 1));
    __m256i hit = _mm256_and_si256(_mm256_cmpeq_epi8(v0, first[0]), _mm256_cmpeq_epi8(v1, second[0]));
    for (int k = 1; k < targets.pair_count; ++k)
      hit = _mm256_or_si256(hit, _mm256_and_si256(_mm256_cmpeq_epi8(v0, first[k]), _mm256_cmpeq_epi8(v1, second[k])));
    mask |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(hit))) << (32 * half);
  }
  return mask;
}

MODALYX_AVX2 inline std::uint64_t feeds_avx2(__m256i v0, __m256i v1) {
  const __m256i feed = _mm256_set1_epi8('\n');
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v0, feed))) |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v1, feed))))
             << 32;
}

template <int ANCHORS>
MODALYX_AVX2 inline __m256i anchored_avx2(__m256i v, const __m256i *anchors) {
  __m256i hit = _mm256_cmpeq_epi8(v, anchors[0]);
  for (int k = 1; k < ANCHORS; ++k) hit = _mm256_or_si256(hit, _mm256_cmpeq_epi8(v, anchors[k]));
  return hit;
}

// The walk of the SSE2 version, 32 bytes at a time, the anchors tested without their masks.
template <int ANCHORS>
MODALYX_AVX2 int walk_chunks_avx2(const char *base, std::size_t to, const ScanTargets &targets, ChunkWalk *walk,
                                  CandidateChunk *found) {
  std::size_t p = walk->at;
  if (p + CHUNK + 1 > to) return 0;
  __m256i anchors[ANCHORS];
  for (int k = 0; k < ANCHORS; ++k) anchors[k] = _mm256_set1_epi8(targets.anchors[static_cast<std::size_t>(k)]);
  const __m256i reach = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(targets.reach.data()));
  FeedCount count(*walk);
  int noted = 0;
  __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(base + p));
  __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(base + p + 32));
  __m256i here = _mm256_or_si256(anchored_avx2<ANCHORS>(v0, anchors), anchored_avx2<ANCHORS>(v1, anchors));
  std::uint64_t feeds = feeds_avx2(v0, v1);
  for (; p + 2 * CHUNK <= to; p += CHUNK) {
    v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(base + p + CHUNK));
    v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(base + p + CHUNK + 32));
    __m256i a0 = anchored_avx2<ANCHORS>(v0, anchors);
    __m256i any = _mm256_or_si256(here, _mm256_and_si256(a0, reach));
    if (_mm256_testz_si256(any, any) == 0) {
      std::uint64_t pairs = pairs_avx2(base + p, targets);
      if (pairs != 0) {
        found[noted++] = {count.at(p), feeds, pairs};
        if (noted == MOST_CANDIDATE_CHUNKS) {
          count.add(p, feeds);
          *walk = count.at(p + CHUNK);
          return noted;
        }
      }
    }
    count.add(p, feeds);
    here = _mm256_or_si256(a0, anchored_avx2<ANCHORS>(v1, anchors));
    feeds = feeds_avx2(v0, v1);
  }
  if (p + CHUNK + 1 <= to) {
    std::uint64_t pairs = pairs_avx2(base + p, targets);
    if (pairs != 0) found[noted++] = {count.at(p), feeds, pairs};
    count.add(p, feeds);
    p += CHUNK;
  }
  *walk = count.at(p);
  return noted;
}

MODALYX_AVX2 std::size_t count_feed_chunks_avx2(const char *base, std::size_t p, std::size_t to, long long *pieces,
                                                std::size_t *line) {
  const __m256i feed = _mm256_set1_epi8('\n');
  long long counted = *pieces;
  std::size_t at = *line;
  for (; p + CHUNK <= to; p += CHUNK) {
    std::uint64_t mask = any_of_avx2(base + p, &feed, 1);
    if (mask == 0) continue;
    std::size_t first = p + static_cast<std::size_t>(__builtin_ctzll(mask));
    counted += static_cast<long long>((first - at) / PIECE) + __builtin_popcountll(mask);
    at = p + CHUNK - static_cast<std::size_t>(__builtin_clzll(mask));
  }
  *pieces = counted;
  *line = at;
  return p;
}
#endif

}  // namespace

SearchWidth widest_search_width() {
#if defined(MODALYX_AVX2_PATH)
  __builtin_cpu_init();  // harmless when the run-time library has done it already
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) return SearchWidth::avx2;
#endif
#if defined(MODALYX_SSE2_PATH)
  return SearchWidth::sse2;
#else
  return SearchWidth::portable;
#endif
}

SearchWidth use_search_width(SearchWidth width) {
  SearchWidth widest = widest_search_width();
  chosen_width = width < widest ? width : widest;
  width_chosen = true;
  return chosen_width;
}

SearchWidth search_width() {
  if (!width_chosen) use_search_width(SearchWidth::avx2);
  return chosen_width;
}

int walk_chunks(const char *base, std::size_t to, const ScanTargets &targets, ChunkWalk *walk, CandidateChunk *found) {
  switch (search_width()) {
#if defined(MODALYX_AVX2_PATH)
    case SearchWidth::avx2:
      switch (targets.anchor_count) {
        case 1:
          return walk_chunks_avx2<1>(base, to, targets, walk, found);
        case 2:
          return walk_chunks_avx2<2>(base, to, targets, walk, found);
        case 3:
          return walk_chunks_avx2<3>(base, to, targets, walk, found);
        case 4:
          return walk_chunks_avx2<4>(base, to, targets, walk, found);
        default:
          return walk_chunks_avx2<MOST_WATCHED>(base, to, targets, walk, found);
      }
#endif
#if defined(MODALYX_SSE2_PATH)
    case SearchWidth::sse2:
      switch (targets.anchor_count) {
        case 1:
          return walk_chunks_sse2<1>(base, to, targets, walk, found);
        case 2:
          return walk_chunks_sse2<2>(base, to, targets, walk, found);
        case 3:
          return walk_chunks_sse2<3>(base, to, targets, walk, found);
        case 4:
          return walk_chunks_sse2<4>(base, to, targets, walk, found);
        default:
          return walk_chunks_sse2<MOST_WATCHED>(base, to, targets, walk, found);
      }
#endif
    default:
      return 0;
  }
}

std::size_t count_feed_chunks(const char *base, std::size_t p, std::size_t to, long long *pieces, std::size_t *line) {
  switch (search_width()) {
#if defined(MODALYX_AVX2_PATH)
    case SearchWidth::avx2:
      return count_feed_chunks_avx2(base, p, to, pieces, line);
#endif
#if defined(MODALYX_SSE2_PATH)
    case SearchWidth::sse2:
      return count_feed_chunks_sse2(base, p, to, pieces, line);
#endif
    default:
      return p;
  }
}

}  // namespace modalyx

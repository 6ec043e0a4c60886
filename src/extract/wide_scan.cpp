// The block search's loops over bytes, one version per vector width. Every version makes the same
// 64-bit masks of the same chunks, so the walk in fast_search.cpp does the same with any of them;
// the differential tests and the fuzz target run each.
//
// The AVX2 version carries a target attribute instead of the whole program being built for AVX2:
// the program must still run on a processor without it, and a build-wide flag would let the
// compiler use AVX2 anywhere. Which version runs is decided once, from the processor's own report
// of its features (which also tells whether the system saves the wide registers).
#include "extract/wide_scan.h"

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

// Bit k set when bytes k and k + 1 at p are the first two bytes of a watched marker.
inline std::uint64_t pairs_sse2(const char *p, const __m128i *first, const __m128i *second, int count) {
  std::uint64_t mask = 0;
  for (std::size_t part = 0; part < 4; ++part) {
    __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * part));
    __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * part + 1));
    __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(v0, first[0]), _mm_cmpeq_epi8(v1, second[0]));
    for (int k = 1; k < count; ++k)
      hit = _mm_or_si128(hit, _mm_and_si128(_mm_cmpeq_epi8(v0, first[k]), _mm_cmpeq_epi8(v1, second[k])));
    mask |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit))) << (16 * part);
  }
  return mask;
}

int find_candidate_chunks_sse2(const char *base, std::size_t q, std::size_t to, const ScanTargets &targets,
                               CandidateChunk *found, std::size_t *next) {
  __m128i first[MOST_WATCHED] = {};
  __m128i second[MOST_WATCHED] = {};
  __m128i anchors[MOST_WATCHED] = {};
  for (int k = 0; k < targets.pair_count; ++k) {
    first[k] = _mm_set1_epi8(targets.first[static_cast<std::size_t>(k)]);
    second[k] = _mm_set1_epi8(targets.second[static_cast<std::size_t>(k)]);
  }
  for (int k = 0; k < targets.anchor_count; ++k)
    anchors[k] = _mm_set1_epi8(targets.anchors[static_cast<std::size_t>(k)]);
  int count = 0;
  *next = q;
  if (q + CHUNK + 1 > to) return 0;
  std::uint64_t ahead = any_of_sse2(base + q, anchors, targets.anchor_count);
  for (; q + CHUNK + 1 <= to; q += CHUNK) {
    std::uint64_t here = ahead;
    // Anchors of the next chunk, or all ones where it is not whole in the region.
    ahead = q + 2 * CHUNK <= to ? any_of_sse2(base + q + CHUNK, anchors, targets.anchor_count) : ~std::uint64_t{0};
    if (here == 0 && (ahead & targets.reach) == 0) continue;
    std::uint64_t pairs = pairs_sse2(base + q, first, second, targets.pair_count);
    if (pairs == 0) continue;
    found[count++] = {q, pairs};
    if (count == MOST_CANDIDATE_CHUNKS) {
      *next = q + CHUNK;
      return count;
    }
  }
  *next = q;
  return count;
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

MODALYX_AVX2 inline std::uint64_t pairs_avx2(const char *p, const __m256i *first, const __m256i *second, int count) {
  std::uint64_t mask = 0;
  for (std::size_t half = 0; half < 2; ++half) {
    __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32 * half));
    __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32 * half + 1));
    __m256i hit = _mm256_and_si256(_mm256_cmpeq_epi8(v0, first[0]), _mm256_cmpeq_epi8(v1, second[0]));
    for (int k = 1; k < count; ++k)
      hit = _mm256_or_si256(hit, _mm256_and_si256(_mm256_cmpeq_epi8(v0, first[k]), _mm256_cmpeq_epi8(v1, second[k])));
    mask |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(hit))) << (32 * half);
  }
  return mask;
}

MODALYX_AVX2 int find_candidate_chunks_avx2(const char *base, std::size_t q, std::size_t to, const ScanTargets &targets,
                                            CandidateChunk *found, std::size_t *next) {
  __m256i first[MOST_WATCHED] = {};
  __m256i second[MOST_WATCHED] = {};
  __m256i anchors[MOST_WATCHED] = {};
  for (int k = 0; k < targets.pair_count; ++k) {
    first[k] = _mm256_set1_epi8(targets.first[static_cast<std::size_t>(k)]);
    second[k] = _mm256_set1_epi8(targets.second[static_cast<std::size_t>(k)]);
  }
  for (int k = 0; k < targets.anchor_count; ++k)
    anchors[k] = _mm256_set1_epi8(targets.anchors[static_cast<std::size_t>(k)]);
  int count = 0;
  *next = q;
  if (q + CHUNK + 1 > to) return 0;
  std::uint64_t ahead = any_of_avx2(base + q, anchors, targets.anchor_count);
  for (; q + CHUNK + 1 <= to; q += CHUNK) {
    std::uint64_t here = ahead;
    ahead = q + 2 * CHUNK <= to ? any_of_avx2(base + q + CHUNK, anchors, targets.anchor_count) : ~std::uint64_t{0};
    if (here == 0 && (ahead & targets.reach) == 0) continue;
    std::uint64_t pairs = pairs_avx2(base + q, first, second, targets.pair_count);
    if (pairs == 0) continue;
    found[count++] = {q, pairs};
    if (count == MOST_CANDIDATE_CHUNKS) {
      *next = q + CHUNK;
      return count;
    }
  }
  *next = q;
  return count;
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

int find_candidate_chunks(const char *base, std::size_t q, std::size_t to, const ScanTargets &targets,
                          CandidateChunk *found, std::size_t *next) {
  switch (search_width()) {
#if defined(MODALYX_AVX2_PATH)
    case SearchWidth::avx2:
      return find_candidate_chunks_avx2(base, q, to, targets, found, next);
#endif
#if defined(MODALYX_SSE2_PATH)
    case SearchWidth::sse2:
      return find_candidate_chunks_sse2(base, q, to, targets, found, next);
#endif
    default:
      *next = q;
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

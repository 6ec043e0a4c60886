// The block search's loops over bytes, in one version for each width of the processor's vectors:
// AVX2 with the hardware population count, SSE2 (in every x86-64 processor) and a portable one.
// The widest the processor has is chosen when the program runs, not when it is built, since one
// build runs on many machines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "extract/line_scan.h"
#include "extract/report_input.h"

namespace modalyx {

// Bytes looked at in one step, one bit each in a mask: the same for every width, so that the
// widths differ only in how the masks are made, never in what the walk does with them.
constexpr std::size_t CHUNK = 64;

constexpr int MOST_WATCHED = 5;  // the searched marker and the other titles

// Bytes at the start of the next chunk that the walk looks at for anchors of markers that start in
// the chunk it looks at.
constexpr std::size_t REACH = 32;

// What a walk through a region looks for: the first two bytes of each watched marker, and the
// anchor bytes whose absence lets a chunk be passed over (fast_search.cpp tells how).
struct ScanTargets {
  std::array<char, MOST_WATCHED> first;
  std::array<char, MOST_WATCHED> second;
  int pair_count;
  std::array<char, MOST_WATCHED> anchors;
  int anchor_count;
  // Bytes at the start of the chunk after the one looked at where an anchor may belong to a marker
  // that starts in the one looked at: all ones there, zero past them.
  std::array<char, REACH> reach;
};

// The width in use for the block search (on first use the widest this processor has).
SearchWidth search_width();

// Where a walk through the whole chunks of a region stands: it counts the pieces their line feeds
// end as it looks for candidates, so that each byte is loaded once.
struct ChunkWalk {
  std::size_t at;    // the next chunk
  long long pieces;  // pieces ended before at, since the walk began
  std::size_t line;  // a piece boundary of the line holding at
};

// A chunk that holds candidates: the first two bytes of a watched marker start at walk.at + k for
// every bit k of pairs; feeds are its line feeds, walk where the walk stood at its start.
struct CandidateChunk {
  ChunkWalk walk;
  std::uint64_t feeds;
  std::uint64_t pairs;
};
// Chunks noted by one walk at most: enough that setting up the vectors costs little even when
// every chunk holds a candidate, few enough that the chunks walked past a hit cost little.
constexpr int MOST_CANDIDATE_CHUNKS = 32;

// Walks whole chunks from walk->at while a whole chunk and the byte after it lie before to (every
// candidate's second byte is read), counting their pieces, and notes the chunks that hold
// candidates, in order, into found (MOST_CANDIDATE_CHUNKS at most). Returns how many; *walk is
// where the walk stopped: after the last chunk noted when it noted the most, else where the whole
// chunks end. The portable width looks at no chunk.
int walk_chunks(const char *base, std::size_t to, const ScanTargets &targets, ChunkWalk *walk, CandidateChunk *found);

// Counts the pieces ended in the chunk at walk->at, whose line feeds are feeds, and moves past it.
// Only the first line feed can end a line longer than a piece; the others are within the chunk.
inline void count_chunk(ChunkWalk *walk, std::uint64_t feeds) {
  if (feeds != 0) {
    std::size_t first = walk->at + static_cast<std::size_t>(__builtin_ctzll(feeds));
    std::size_t length = first - walk->line;  // rarely a piece or more
    walk->pieces += __builtin_popcountll(feeds);
    if (length >= PIECE) walk->pieces += static_cast<long long>(length / PIECE);
    walk->line = walk->at + CHUNK - static_cast<std::size_t>(__builtin_clzll(feeds));
  }
  walk->at += CHUNK;
}

// Counts the pieces in whole chunks from p on while a whole chunk lies before to: *pieces grows by
// the pieces ended by their line feeds, *line becomes the start of the line after the last of them.
// *line is a piece boundary of the line holding p. Returns the offset where the chunks stopped.
std::size_t count_feed_chunks(const char *base, std::size_t p, std::size_t to, long long *pieces, std::size_t *line);

}  // namespace modalyx

// The block search's loops over bytes, in one version for each width of the processor's vectors:
// AVX2 with the hardware population count, SSE2 (in every x86-64 processor) and a portable one.
// The widest the processor has is chosen when the program runs, not when it is built, since one
// build runs on many machines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "extract/line_scan.h"

namespace modalyx {

// Bytes looked at in one step, one bit each in a mask: the same for every width, so that the
// widths differ only in how the masks are made, never in what the walk does with them.
constexpr std::size_t CHUNK = 64;

constexpr int MOST_WATCHED = 5;  // the searched marker and the other titles

// What a walk through a region looks for: the first two bytes of each watched marker, and the
// anchor bytes whose absence lets a chunk be passed over (fast_search.cpp tells how).
struct ScanTargets {
  std::array<char, MOST_WATCHED> first;
  std::array<char, MOST_WATCHED> second;
  int pair_count;
  std::array<char, MOST_WATCHED> anchors;
  int anchor_count;
  // Bits of the chunk after the one looked at where an anchor may belong to a marker that starts
  // in the one looked at: the first most_anchor bits.
  std::uint64_t reach;
};

// The width in use for the block search (on first use the widest this processor has).
SearchWidth search_width();

// A chunk that holds candidates: the first two bytes of a watched marker start at offset + k for
// every bit k of mask.
struct CandidateChunk {
  std::size_t offset;
  std::uint64_t mask;
};
// Chunks found by one call at most: enough that setting up the vectors costs little even when
// every chunk holds a candidate, few enough that the chunks looked at past a hit cost little.
constexpr int MOST_CANDIDATE_CHUNKS = 32;

// From q, chunk by chunk while a whole chunk and the byte after it lie before to (every candidate's
// second byte is read): the chunks that hold candidates, in order, into found (MOST_CANDIDATE_CHUNKS
// at most). Returns how many; *next is where the next call goes on, or, when fewer than the most
// were found, where the chunks stopped. The portable width looks at no chunk.
int find_candidate_chunks(const char *base, std::size_t q, std::size_t to, const ScanTargets &targets,
                          CandidateChunk *found, std::size_t *next);

// Counts the pieces in whole chunks from p on while a whole chunk lies before to: *pieces grows by
// the pieces ended by their line feeds, *line becomes the start of the line after the last of them.
// *line is a piece boundary of the line holding p. Returns the offset where the chunks stopped.
std::size_t count_feed_chunks(const char *base, std::size_t p, std::size_t to, long long *pieces, std::size_t *line);

}  // namespace modalyx

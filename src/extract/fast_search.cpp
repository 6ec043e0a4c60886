// The block search: find_line_with over whole blocks of the report, with the answer the plain
// search (one piece read and tested per turn) would give, byte for byte.
//
// Invariants that keep it identical to the plain search:
// - A block is handled as a region of whole pieces: its whole lines, then the whole 199-character
//   pieces of an unfinished last line; the rest (less than a piece) waits for the next read. So a
//   long line costs time in proportion to its length.
// - Only has_marker's view decides a hit: the marker lies within one piece, and no zero byte stands
//   before it in that piece. A marker split across two pieces, or behind a zero byte, is no hit.
// - Turns are counted in bulk only while scan_count plus the region's turns stays below the bound,
//   and while the walk does not pass a checkpoint or the record's frontier; otherwise the search
//   goes piece by piece through plain_turn, which counts, stops and feeds the record exactly.
// - After a region without a hit, line_buf holds its last piece, as after the plain turns; at the
//   end of the report the plain turn tests that unchanged last piece once more.
// - While the walk is at the record's frontier, every title is looked for in the same pass; the
//   first piece holding each is noted with its number and offset. A search from the top (read
//   position at the top, scan_count 0) then seeks straight to its title's first piece when that is
//   below the bound, else to the checkpoint at or below its bound or to the frontier, and scans on
//   from there. Piece numbers count from the top of the report, not turns of a pass.
// - Only successful reads and seeks feed the record; any failure switches it off for the run.
// - No report makes it much slower than the plain search: candidates come from the markers' first
//   two bytes, and a region dense in false candidates is searched marker by marker with the C
//   library's linear search, as strstr itself does. The worst found, a false candidate with a rare
//   byte every third byte, takes about 10 % longer than the plain search.
// - Each byte of a region is loaded once: one walk finds the candidates and counts the pieces it
//   passes, and stops at the first hit (only a region dense in false candidates goes the linear
//   way, counted apart). The walk's loops over bytes (wide_scan.cpp) come in one version per
//   vector width, chosen when the program runs; each makes the same masks of the same 64-byte
//   chunks, so the width changes only the speed.
#include <cassert>
#include <cstdint>
#include <cstring>

#include "extract/line_scan.h"
#include "extract/report_input.h"
#include "extract/wide_scan.h"
#include "platform/platform.h"

namespace modalyx {
namespace {

// A marker the walk looks for. Candidates are found by the marker's first two bytes, as the C
// library's strstr finds them, so that no report gives this walk more candidates per marker than
// the plain search meets; each is confirmed whole with memcmp.
struct Watched {
  const char *text;
  std::size_t length;  // 2 or more
  int title;           // index in TITLES, or -1 for a marker of its own
};

static_assert(MOST_WATCHED == TITLE_COUNT + 1, "the searched marker and the other titles");

std::array<Watched, MOST_WATCHED> watched;  // watched[0] is the searched marker
int watched_count = 0;
ScanTargets targets;  // the watched markers' first two bytes and anchors, for the loops over bytes

// A quick first look: a chunk that holds none of the watched markers' rarer bytes (their anchors),
// nor do the first most_anchor bytes of the next chunk, cannot hold the start of a marker. Every
// title has a T or a V within its first 21 bytes; rows of numbers have neither.
constexpr const char *RARE_BYTES = "VTKXQZJWY";
// The look-ahead for anchors is the first REACH bytes of the next chunk only (reach marks them), so
// an anchor must stand within a marker's first REACH bytes; a marker with no rare byte there is
// anchored by its first byte.
constexpr std::size_t MOST_ANCHOR = REACH;

void watch(const char *text, int title) {
  std::size_t length = std::strlen(text);
  auto k = static_cast<std::size_t>(watched_count++);
  watched[k] = {text, length, title};
  targets.first[k] = text[0];
  targets.second[k] = text[1];
  targets.pair_count = watched_count;
  std::size_t anchor = 0;  // the first byte, when no rarer one stands early enough
  for (const char *r = RARE_BYTES; *r != '\0'; ++r) {
    const char *at = std::strchr(text, *r);
    if (at != nullptr && static_cast<std::size_t>(at - text) < MOST_ANCHOR) {
      anchor = static_cast<std::size_t>(at - text);
      break;
    }
  }
  // The first `anchor` bytes of the next chunk may hold this marker's anchor.
  for (std::size_t b = 0; b < anchor; ++b) targets.reach[b] = '\xff';
  for (int a = 0; a < targets.anchor_count; ++a)
    if (targets.anchors[static_cast<std::size_t>(a)] == text[anchor]) return;
  targets.anchors[static_cast<std::size_t>(targets.anchor_count++)] = text[anchor];
}

// The searched marker, and at the frontier every title not yet seen.
void watch_for(const char *marker, bool frontier) {
  watched_count = 0;
  targets.pair_count = targets.anchor_count = 0;
  targets.reach.fill('\0');
  int title = title_index(marker);
  watch(marker, title);
  if (!frontier) return;
  for (int t = 0; t < TITLE_COUNT; ++t)
    if (title_piece[static_cast<std::size_t>(t)] < 0 && title != t) watch(TITLES[static_cast<std::size_t>(t)], t);
}

// The walk turns to the linear way once its false candidates number more than LINEAR_GRACE plus
// one in every LINEAR_SPACING bytes walked.
// LINEAR_SPACING is where the two ways cost the same: on 48 MB of rows with a false candidate and
// a rare byte every s bytes, whole runs took 0.030 s walking candidates against 0.021 s the linear
// way at s = 16, 0.022 against 0.017 at 32, 0.020 against 0.022 at 48 and 0.014 against 0.016 at
// 128 (the plain search: 0.040 to 0.044).
// LINEAR_GRACE lets a short burst of false candidates (page headings, a table's title rows) at the
// start of a region pass without sending the rest of its 256 KiB the linear way.
constexpr std::size_t LINEAR_GRACE = 64;
constexpr std::size_t LINEAR_SPACING = 32;

bool too_many_misses(std::size_t misses, std::size_t walked) { return misses > LINEAR_GRACE + walked / LINEAR_SPACING; }

// What the walk through one region knows of the bytes before the candidate it looks at: candidates
// come in increasing order, so each byte is looked at once for line feeds and zero bytes.
struct Seen {
  std::size_t checked;    // [.., checked) has been looked at
  std::size_t line;       // a piece boundary of the line holding checked
  std::size_t last_zero;  // one past the last zero byte before checked, or 0
};

// The end of the piece starting at block offset start, within the region ending at to.
std::size_t piece_end(std::size_t start, std::size_t to) {
  std::size_t most = to - start < PIECE ? to - start : PIECE;
  const void *nl = std::memchr(in_block.data() + start, '\n', most);
  return nl != nullptr ? static_cast<std::size_t>(static_cast<const char *>(nl) - in_block.data()) + 1 : start + most;
}

// The start of the piece holding q (not before seen.checked), with seen brought up to q.
std::size_t piece_at(std::size_t q, Seen &seen) {
  const char *base = in_block.data();
  if (const char *nl = find_last_byte(base + seen.checked, q - seen.checked, '\n'))
    seen.line = static_cast<std::size_t>(nl - base) + 1;
  if (const char *zero = find_last_byte(base + seen.checked, q - seen.checked, '\0'))
    seen.last_zero = static_cast<std::size_t>(zero - base) + 1;
  seen.checked = q;
  return seen.line + (q - seen.line) / PIECE * PIECE;
}

// first_event for reports dense in false candidates: each watched marker looked for on its own
// with the C library's linear search, as the plain search's strstr does. A candidate behind a zero
// byte sends the search to the end of its piece, so every byte is looked at a bounded number of
// times.
std::size_t first_event_linear(std::size_t from, std::size_t to, int *which) {
  const char *base = in_block.data();
  std::size_t best = to;
  for (int k = 0; k < watched_count; ++k) {
    const Watched &w = watched[static_cast<std::size_t>(k)];
    Seen seen{from, from, 0};
    std::size_t pos = from;
    while (pos < best) {
      std::size_t end = best + w.length - 1 < to ? best + w.length - 1 : to;  // starts before best only
      const char *found = find_bytes(base + pos, end - pos, w.text, w.length);
      if (found == nullptr) break;
      auto q = static_cast<std::size_t>(found - base);
      std::size_t piece = piece_at(q, seen);
      if (seen.last_zero > piece) {
        pos = piece_end(piece, to);
      } else if (q + w.length > piece + PIECE) {
        pos = q + 1;
      } else {
        best = piece;
        *which = k;
      }
    }
  }
  return best;
}

// What a walk knows of zero bytes in the piece it looks at: [piece, clean_to) holds none.
struct ZeroFree {
  std::size_t piece;
  std::size_t clean_to;
};

enum class Candidate { hit, miss, hidden };

// Whether a watched marker starting at q is a hit as has_marker sees it: whole within one piece,
// and no zero byte before it in that piece; line is a piece boundary of the line holding q. Sets
// *which to the marker's index in watched. When a zero byte hides it, *hidden_to is set to the end
// of its piece, which the zero hides all of. Candidates come in increasing order, so zeros tells
// how far their piece is known to be free of zero bytes, and each byte is looked at once for them.
Candidate look_at(std::size_t q, std::size_t line, std::size_t to, ZeroFree &zeros, int *which,
                  std::size_t *hidden_to) {
  const char *base = in_block.data();
  int k = 0;
  for (; k < watched_count; ++k) {
    const Watched &w = watched[static_cast<std::size_t>(k)];
    if (q + w.length <= to && base[q] == w.text[0] && std::memcmp(base + q, w.text, w.length) == 0) break;
  }
  if (k == watched_count) return Candidate::miss;
  std::size_t piece = line + (q - line) / PIECE * PIECE;
  std::size_t clean = zeros.piece == piece ? zeros.clean_to : piece;
  if (clean < q && std::memchr(base + clean, '\0', q - clean) != nullptr) {
    *hidden_to = piece_end(piece, to);
    return Candidate::hidden;
  }
  zeros = {piece, q};
  for (; k < watched_count; ++k) {
    const Watched &w = watched[static_cast<std::size_t>(k)];
    if (q + w.length <= to && q + w.length <= piece + PIECE && std::memcmp(base + q, w.text, w.length) == 0) {
      *which = k;
      return Candidate::hit;
    }
  }
  return Candidate::miss;
}

// The pieces before to, a piece boundary, counted on from where a walk stands.
long long count_pieces(const ChunkWalk &walk, std::size_t to) {
  const char *base = in_block.data();
  long long pieces = walk.pieces;
  std::size_t line = walk.line;  // a piece boundary of the line being walked
  std::size_t p = count_feed_chunks(base, walk.at, to, &pieces, &line);
  while (p < to) {
    const void *nl = std::memchr(base + p, '\n', to - p);
    if (nl == nullptr) break;
    std::size_t at = static_cast<std::size_t>(static_cast<const char *>(nl) - base);
    pieces += static_cast<long long>((at - line) / PIECE) + 1;
    line = p = at + 1;
  }
  return pieces + static_cast<long long>((to - line) / PIECE);
}

// The first piece in [from, to) (whole pieces, from a boundary of its line) that holds a watched
// marker as has_marker sees it, or to; *which tells the marker (an index in watched), -1 for none,
// and *pieces the pieces before it. The earliest candidate that is a hit has the earliest piece.
// One walk over the bytes finds the candidates and counts the pieces.
std::size_t first_event(std::size_t from, std::size_t to, int *which, long long *pieces) {
  const char *base = in_block.data();
  *which = -1;
  std::size_t misses = 0;     // candidates that were no hit
  std::size_t hidden_to = 0;  // candidates before this are behind a zero byte in their piece
  ZeroFree zeros{~std::size_t{0}, 0};
  // Too many false candidates: the linear way, as strstr turns to its own.
  auto linear = [&] {
    std::size_t event = first_event_linear(from, to, which);
    *pieces = count_pieces(ChunkWalk{from, 0, from}, event);
    return event;
  };
  ChunkWalk walk{from, 0, from};
  std::array<CandidateChunk, MOST_CANDIDATE_CHUNKS> chunks;
  for (int found = MOST_CANDIDATE_CHUNKS; found == MOST_CANDIDATE_CHUNKS;) {
    found = walk_chunks(base, to, targets, &walk, chunks.data());
    for (int c = 0; c < found; ++c) {
      const CandidateChunk &chunk = chunks[static_cast<std::size_t>(c)];
      for (std::uint64_t mask = chunk.pairs; mask != 0; mask &= mask - 1) {
        auto bit = static_cast<std::size_t>(__builtin_ctzll(mask));
        std::size_t q = chunk.walk.at + bit;
        if (q < hidden_to) continue;
        // The walk brought up to q: the chunk's line feeds before it counted.
        ChunkWalk up_to = chunk.walk;
        count_chunk(&up_to, chunk.feeds & ((std::uint64_t{1} << bit) - 1));
        Candidate candidate = look_at(q, up_to.line, to, zeros, which, &hidden_to);
        if (candidate == Candidate::hit) {
          *pieces = up_to.pieces + static_cast<long long>((q - up_to.line) / PIECE);
          return up_to.line + (q - up_to.line) / PIECE * PIECE;
        }
        if (candidate == Candidate::miss && too_many_misses(++misses, q - from)) return linear();
      }
    }
  }
  // The rest, byte by byte: the bytes after the last whole chunk, or the whole region on the
  // portable width. The line of each candidate, and the pieces before where the walk ends, come
  // from the line feeds that the C library finds.
  std::size_t checked = walk.at;  // line feeds before this are known
  std::size_t line = walk.line;   // a piece boundary of the line holding checked
  for (std::size_t q = walk.at; q + 1 < to; ++q) {
    bool pair = false;
    for (int k = 0; k < watched_count && !pair; ++k)
      pair = base[q] == watched[static_cast<std::size_t>(k)].text[0] &&
             base[q + 1] == watched[static_cast<std::size_t>(k)].text[1];
    if (!pair || q < hidden_to) continue;
    if (const char *nl = find_last_byte(base + checked, q - checked, '\n'))
      line = static_cast<std::size_t>(nl - base) + 1;
    checked = q;
    Candidate candidate = look_at(q, line, to, zeros, which, &hidden_to);
    if (candidate == Candidate::hit) {
      std::size_t event = line + (q - line) / PIECE * PIECE;
      *pieces = count_pieces(walk, event);
      return event;
    }
    if (candidate == Candidate::miss && too_many_misses(++misses, q - from)) return linear();
  }
  *pieces = count_pieces(walk, to);
  return to;
}

// The end of the whole pieces in the unread part of the block.
std::size_t region_end() {
  const char *base = in_block.data();
  const char *nl = find_last_byte(base + in_pos, in_end - in_pos, '\n');
  std::size_t line = nl != nullptr ? static_cast<std::size_t>(nl - base) + 1 : in_pos;
  return line + (in_end - line) / PIECE * PIECE;
}

// The start of the last piece of the region [from, to).
std::size_t last_piece_start(std::size_t from, std::size_t to) {
  const char *base = in_block.data();
  if (base[to - 1] != '\n') return to - PIECE;  // a piece cut inside a long line
  const char *nl = find_last_byte(base + from, to - 1 - from, '\n');
  std::size_t line = nl != nullptr ? static_cast<std::size_t>(nl - base) + 1 : from;
  return line + (to - 1 - line) / PIECE * PIECE;
}

// Seeks to the piece of the given number starting at offset, and reads it into line_buf. On a
// failure the record is switched off and the report rewound, so the search goes on the plain way.
bool jump_to(long long offset, long long number) {
  if (seek_input(offset, number) && read_line()) return true;
  record_live = false;
  rewind_input();
  return false;
}

enum class Jump { found, stopped, scan_on };

// A search from the top of the report, answered as far as the record reaches.
Jump jump_from_top(int title, long bound) {
  auto t = static_cast<std::size_t>(title);
  if (title_piece[t] >= 0 && title_piece[t] < bound) {
    if (!jump_to(title_start[t], title_piece[t])) return Jump::scan_on;
    scan_count = static_cast<long>(title_piece[t]);
    return Jump::found;
  }
  // No piece before the bound or the frontier holds the title: every turn up to there fails.
  long long reach = bound < record_pieces ? bound : record_pieces;
  long long turns = 0;
  long long offset = 0;
  if (reach == record_pieces) {
    turns = record_pieces;
    offset = record_last_start;
  } else {
    long long j = reach / checkpoint_step < MOST_CHECKPOINTS ? reach / checkpoint_step : MOST_CHECKPOINTS;
    turns = j * checkpoint_step;
    offset = checkpoint_start[static_cast<std::size_t>(j)];
  }
  if (turns == 0 || !jump_to(offset, turns - 1)) return Jump::scan_on;
  scan_count = static_cast<long>(turns);
  return turns >= bound ? Jump::stopped : Jump::scan_on;
}

}  // namespace

bool fast_find(const char *marker, long bound) {
  if (marker[0] == '\0' || marker[1] == '\0') {  // found by its first two bytes: too short
    for (;;) {
      Turn turn = plain_turn(marker, bound);
      if (turn != Turn::go_on) return turn == Turn::found;
    }
  }
  int title = title_index(marker);
  bool at_top = reading_at_top();
  assert(!at_top || (block_offset == 0 && in_end == 0 && piece_number == 0 && !input_ended()));
  if (title >= 0 && at_top && scan_count == 0 && record_live && record_pieces > 0) {
    Jump jump = jump_from_top(title, bound);
    if (jump != Jump::scan_on) return jump == Jump::found;
  }
  for (;;) {
    if (input_ended()) return plain_turn(marker, bound) == Turn::found;
    std::size_t to = region_end();
    if (to == in_pos) {
      // Less than a piece is left: read more, or at the end of the report let the plain turn
      // deliver the last piece and meet the end.
      if (refill()) continue;
      Turn turn = plain_turn(marker, bound);
      if (turn != Turn::go_on) return turn == Turn::found;
      continue;
    }
    bool frontier = record_live && piece_number == record_pieces;
    watch_for(marker, frontier);
    int which = -1;
    std::size_t from = in_pos;
    long long pieces = 0;
    std::size_t event = first_event(from, to, &which, &pieces);

    long long limit = bound - scan_count;
    if (record_live) {
      long long next = frontier ? (record_pieces / checkpoint_step + 1) * checkpoint_step : record_pieces;
      if (!frontier || next / checkpoint_step <= MOST_CHECKPOINTS)
        limit = limit < next - piece_number ? limit : next - piece_number;
    }
    if (pieces >= limit) {
      // The bound, a checkpoint or the frontier lies ahead: piece by piece up to it.
      for (long long i = 0; i < (limit > 1 ? limit : 1); ++i) {
        Turn turn = plain_turn(marker, bound);
        if (turn != Turn::go_on) return turn == Turn::found;
      }
      continue;
    }

    scan_count += static_cast<long>(pieces);
    piece_number += pieces;
    std::size_t last = pieces > 0 ? last_piece_start(from, event) : from;  // the last piece counted
    if (frontier && pieces > 0) {
      record_pieces += pieces;
      record_last_start = block_offset + static_cast<long long>(last);
    }
    in_pos = event;
    if (which < 0) {
      show_piece(last, to);
      continue;
    }
    if (which == 0) {
      deliver_piece(event, piece_end(event, to));
      return true;
    }
    // Another title, first seen here: noted, and the walk goes on from its piece.
    auto t = static_cast<std::size_t>(watched[static_cast<std::size_t>(which)].title);
    title_piece[t] = piece_number;
    title_start[t] = block_offset + static_cast<long long>(event);
  }
}

}  // namespace modalyx

// The report as the line scanning sees it: one fixed block buffer of its bytes, the count of pieces
// handed out since its top, and the record of what a walk from the top has seen. Shared by the
// line reader and the section search; the passes use line_scan.h.
#pragma once

#include <array>
#include <cstddef>

#include "extract/line_scan.h"

namespace modalyx {

constexpr std::size_t PIECE = LINE_BUF_SIZE - 1;              // characters of one read at most
constexpr std::size_t BLOCK_CAPACITY = std::size_t{1} << 18;  // bytes of the report held at once

// The block: bytes [in_pos, in_end) of in_block are read from the report and not yet handed out;
// in_block[0] stands at report offset block_offset. in_pos is always where a piece starts.
extern std::array<char, BLOCK_CAPACITY> in_block;
extern std::size_t in_pos;
extern std::size_t in_end;
extern long long block_offset;

// Pieces handed out or counted since the top of the report: the number of the piece at in_pos.
// Only meaningful while the report has been read from its top without a gap (record_live).
extern long long piece_number;
// Report offset of the piece now in line_buf.
extern long long line_start;

// Moves the unread bytes to the front of the block and reads more behind them. False at the end of
// the report or on a read error (told once; the record is switched off).
bool refill();

// True while nothing has been read since reading last started at the report's top (a rewind, or the
// start of a run): the block is empty, piece_number is 0 and the end has not been met.
bool reading_at_top();

// Seeks the report to offset, where piece number `number` starts, and reads on from there with the
// block emptied and the end of input forgotten. False, with nothing changed, when the seek fails.
bool seek_input(long long offset, long long number);

// Puts the piece [from, to) of the block into line_buf and counts it: in_pos moves to its end.
void deliver_piece(std::size_t from, std::size_t to);

// Puts the piece [from, to) into line_buf without counting it (it was counted in bulk).
void show_piece(std::size_t from, std::size_t to);

// One turn of the plain search: read a piece and test it for the marker. The reference for every
// faster way of searching.
enum class Turn { found, go_on, stop };
Turn plain_turn(const char *marker, long bound);

// find_line_with by whole blocks, and from the top by the record.
bool fast_find(const char *marker, long bound);

// The record of the walk from the top. Piece numbers count from the top of the report; they are not
// scan_count (the eigenvalue pass reads heading lines between turns).
constexpr int TITLE_COUNT = 4;
constexpr const char *TITLES[TITLE_COUNT] = {EIGEN_TITLE, PF_TITLE, MEM_TITLE, MASS_MARKER};
constexpr int MOST_CHECKPOINTS = 64;

extern bool record_live;                                // the record may be used and fed; off for good after a failure
extern long long record_pieces;                         // pieces walked from the top without a gap: the frontier
extern long long record_last_start;                     // offset of piece record_pieces - 1
extern std::array<long long, TITLE_COUNT> title_piece;  // first piece holding each title, or -1
extern std::array<long long, TITLE_COUNT> title_start;  // and its offset
// checkpoint_start[j]: offset of piece j * checkpoint_step - 1, the last piece a search from the
// top with the bound j * checkpoint_step looks at.
extern std::array<long long, MOST_CHECKPOINTS + 1> checkpoint_start;

// The title's index in TITLES, or -1 for another marker.
int title_index(const char *marker);

// Notes the piece now in line_buf (number piece_number - 1) in the record when it lies at the frontier.
void note_piece();

}  // namespace modalyx

// The report is read through one fixed block buffer; lines are cut from it into line_buf with the
// same pieces that fgets into a 200-byte buffer would give. Every piece handed out is counted from
// the top of the report, and while the report is read from its top without a gap, the record notes
// where each title first stands and the pieces at the checkpoints.
#include "extract/line_scan.h"

#include <cassert>
#include <cstdio>
#include <cstring>

#include "driver/file_slots.h"
#include "extract/number_forms.h"
#include "extract/report_input.h"
#include "platform/platform.h"

namespace modalyx {

std::array<char, LINE_BUF_SIZE> line_buf{};
std::array<std::array<char, TOKEN_SIZE>, TOKEN_COUNT> token_buf{};
std::array<double, TOKEN_COUNT> token_value{};
long scan_count = 0;
long long line_reads = 0;

std::array<char, BLOCK_CAPACITY> in_block;
std::size_t in_pos = 0;
std::size_t in_end = 0;
long long block_offset = 0;
long long piece_number = 0;
long long line_start = 0;
std::size_t read_size = BLOCK_CAPACITY;

bool record_live = true;
long long record_pieces = 0;
long long record_last_start = 0;
std::array<long long, TITLE_COUNT> title_piece{-1, -1, -1, -1};
std::array<long long, TITLE_COUNT> title_start{};
std::array<long long, MOST_CHECKPOINTS + 1> checkpoint_start{};
long checkpoint_step = 1000000;

namespace {

// Where reading stands beyond the block itself: set only by restart_reading, refill and read_line.
bool at_end = false;              // a read found the end of the report; line_buf no longer changes
bool input_exhausted = false;     // a read met the end of the report, or failed: no more to read
bool at_top = true;               // nothing read since reading started at the report's top
bool read_failed = false;         // a read or rewind error was told already
std::FILE *unbuffered = nullptr;  // the report stream whose own buffer is off
// The report stream whose every byte, from its top to its end, is in the block; null when none. A
// report that fits in one block is then read once, however often the passes go back in it.
std::FILE *whole_in_block = nullptr;

// Reading goes on from report offset `offset`, where piece `number` starts (the stream stands
// there): the block is emptied and the end of input forgotten. The one place that sets where
// reading starts, for a rewind, a jump and a new run alike.
void restart_reading(long long offset, long long number, bool top) {
  in_pos = in_end = 0;
  block_offset = offset;
  piece_number = number;
  at_end = false;
  input_exhausted = false;
  at_top = top;
  whole_in_block = nullptr;
}

// With the whole report in the block, reading goes on from offset, where piece `number` starts,
// without a call to the system. The block is not empty, so reading is not at its top (as after the
// first refill): a search then walks the block instead of jumping by the record.
bool restart_in_block(long long offset, long long number) {
  std::FILE *f = file_slots[SLOT_INPUT];
  if (f == nullptr || f != whole_in_block || offset < 0 || offset > static_cast<long long>(in_end)) return false;
  in_pos = static_cast<std::size_t>(offset);
  piece_number = number;
  at_end = false;
  at_top = false;
  return true;
}

// The jump to the frontier reads piece record_pieces - 1 at record_last_start: wherever the frontier
// moves, record_last_start moves with it. At the frontier line_buf holds that very piece, so the two
// must agree there.
void check_frontier() {
  assert(!record_live || record_pieces == 0 || piece_number != record_pieces || line_start == record_last_start);
}

}  // namespace

bool reading_at_top() { return at_top; }

bool seek_input(long long offset, long long number) {
  if (restart_in_block(offset, number)) return true;
  std::FILE *f = file_slots[SLOT_INPUT];
  if (f == nullptr || !seek_report(f, offset)) return false;
  std::clearerr(f);
  restart_reading(offset, number, offset == 0);
  return true;
}

bool refill() {
  at_top = false;
  std::FILE *f = file_slots[SLOT_INPUT];
  if (f == nullptr || input_exhausted) return false;
  // The block is the only buffer: without one of its own, the stream reads each refill straight
  // into the block in one read of the system, instead of a part into the block and the rest into
  // its own buffer, to be copied on the next refill.
  if (f != unbuffered) {
    std::setvbuf(f, nullptr, _IONBF, 0);
    unbuffered = f;
  }
  std::size_t left = in_end - in_pos;
  std::memmove(in_block.data(), in_block.data() + in_pos, left);
  block_offset += static_cast<long long>(in_pos);
  in_pos = 0;
  in_end = left;
  std::size_t room = in_block.size() - in_end;
  std::size_t asked = room < read_size ? room : read_size;
  std::size_t n = std::fread(in_block.data() + in_end, 1, asked, f);
  if (std::ferror(f) != 0) {
    // A failed read must not pass for the end of an intact report, nor feed the search or the
    // record, also with the bytes it got before it failed.
    input_exhausted = true;
    record_live = false;
    if (!read_failed) {
      read_failed = true;
      report_failure("read", file_names[SLOT_INPUT].data());
    }
    return false;
  }
  // A short read at the end of the report: the next refill need not ask again.
  if (n < asked && std::feof(f) != 0) {
    input_exhausted = true;
    if (block_offset == 0) whole_in_block = f;
  }
  in_end += n;
  return n > 0;
}

void show_piece(std::size_t from, std::size_t to) {
  std::memcpy(line_buf.data(), in_block.data() + from, to - from);
  line_buf[to - from] = '\0';
  line_start = block_offset + static_cast<long long>(from);
}

void deliver_piece(std::size_t from, std::size_t to) {
  show_piece(from, to);
  in_pos = to;
  ++piece_number;
  note_piece();
}

int title_index(const char *marker) {
  for (int i = 0; i < TITLE_COUNT; ++i)
    if (std::strcmp(marker, TITLES[i]) == 0) return i;
  return -1;
}

// The record grows only at its frontier, from pieces read in order from the top.
void note_piece() {
  if (!record_live || piece_number - 1 != record_pieces) return;
  for (int i = 0; i < TITLE_COUNT; ++i) {
    if (title_piece[i] < 0 && has_marker(TITLES[i])) {
      title_piece[i] = record_pieces;
      title_start[i] = line_start;
    }
  }
  ++record_pieces;
  record_last_start = line_start;
  long long j = record_pieces / checkpoint_step;
  if (record_pieces % checkpoint_step == 0 && j <= MOST_CHECKPOINTS) checkpoint_start[j] = line_start;
}

namespace {

bool next_piece() {
  if (at_end) return false;
  for (;;) {
    std::size_t available = in_end - in_pos;
    const char *from = in_block.data() + in_pos;
    const void *nl = std::memchr(from, '\n', available < PIECE ? available : PIECE);
    if (nl != nullptr) {
      deliver_piece(in_pos, static_cast<std::size_t>(static_cast<const char *>(nl) - in_block.data()) + 1);
      return true;
    }
    if (available >= PIECE) {
      deliver_piece(in_pos, in_pos + PIECE);
      return true;
    }
    if (!refill()) {
      if (available == 0) {
        at_end = true;
        return false;
      }
      deliver_piece(in_pos, in_end);  // the last line, without a line feed
      return true;
    }
  }
}

}  // namespace

bool read_line() {
  ++line_reads;
  bool got = next_piece();
  check_frontier();
  return got;
}

bool input_ended() { return at_end; }

bool has_marker(const char *text) { return std::strstr(line_buf.data(), text) != nullptr; }

void echo_line(int slot) {
  put_slot(slot, line_buf.data());
  put_slot(slot, " \n");
}

void show_line() {
  say(" ");
  say(line_buf.data());
  say(" ");
}

void store_word(int i, const char *word, std::size_t length, double value) {
  auto &stored = token_buf[static_cast<std::size_t>(i)];
  std::size_t kept = length < stored.size() - 1 ? length : stored.size() - 1;
  std::memcpy(stored.data(), word, kept);
  stored[kept] = '\0';
  token_value[static_cast<std::size_t>(i)] = value;
}

void split_words(int n) {
  const char *p = line_buf.data();
  for (int i = 0; i < n && i < TOKEN_COUNT; ++i) {
    while (is_space(*p)) ++p;
    if (*p == '\0') break;
    const char *word = p;
    while (*p != '\0' && !is_space(*p)) ++p;
    // The value comes from the whole word, so a long number is never misread for having been cut.
    store_word(i, word, static_cast<std::size_t>(p - word), word_number(word));
  }
}

bool word_value(int n, double *value) {
  const char *p = line_buf.data();
  for (int i = 1;; ++i) {
    while (is_space(*p)) ++p;
    if (*p == '\0') return false;
    if (i == n) break;
    while (*p != '\0' && !is_space(*p)) ++p;
  }
  *value = word_number(p);
  return true;
}

Turn plain_turn(const char *marker, long bound) {
  bool got = read_line();
  if (has_marker(marker)) return Turn::found;
  ++scan_count;
  return scan_count >= bound || !got ? Turn::stop : Turn::go_on;
}

bool block_search = true;

bool find_line_with(const char *marker, long bound) {
  if (block_search) {
    bool found = fast_find(marker, bound);
    check_frontier();
    return found;
  }
  for (;;) {
    Turn turn = plain_turn(marker, bound);
    if (turn != Turn::go_on) return turn == Turn::found;
  }
}

void rewind_input() {
  if (restart_in_block(0, 0)) return;
  bool top = true;
  std::FILE *f = file_slots[SLOT_INPUT];
  if (f != nullptr) {
    if (!seek_report(f, 0)) {
      top = false;
      // A report that cannot seek (a pipe) goes on where it is, and the record is of no use.
      record_live = false;
      if (!read_failed) {
        read_failed = true;
        report_failure("rewind", file_names[SLOT_INPUT].data());
      }
    }
    std::clearerr(f);
  }
  restart_reading(0, 0, top);
}

void reset_line_scan() {
  line_buf.fill('\0');
  for (auto &t : token_buf) t.fill('\0');
  token_value.fill(0.0);
  scan_count = 0;
  line_reads = 0;
  restart_reading(0, 0, true);
  line_start = 0;
  read_failed = false;
  unbuffered = nullptr;
  record_live = true;
  record_pieces = 0;
  record_last_start = 0;
  title_piece.fill(-1);
  title_start.fill(0);
  checkpoint_start.fill(0);
}

}  // namespace modalyx

#!/usr/bin/env bash
# Soak test of "What a run guarantees about its files", not part of CI: batches of a few hundred
# reports interrupted at random times (INT, TERM, HUP), with standard input, a FIFO, a baseline
# (from a file and from standard input) and --summary-only in the run. After every interrupted run
# each folder must hold one whole set, the earlier or the new one, and no file of the program's own
# may be left: no temporary, no copy of a piped report, no lock file where nothing is recorded.
# Runs killed outright (KILL) are counted apart: a folder may then hold a mix, but only beside the
# names that say so, and the next run must leave every folder whole.
#
#   tests/soak/interrupts.sh [PROGRAM] [ROUNDS] [REPORTS]
#
# PROGRAM defaults to build/test/modalyx, ROUNDS (interrupted runs per kind of batch, every fifth
# one killed) to 20, REPORTS to 300. Each signal comes after a random part of the time an
# uninterrupted run takes. Prints the counts; exits 1 when a guarantee failed.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
program=$(realpath "${1:-$source_dir/build/test/modalyx}")
rounds=${2:-20}
reports=${3:-300}
earlier_report=$source_dir/examples/bracket.out
later_report=$source_dir/examples/bracket-stiff.out

work=$(mktemp -d "${TMPDIR:-/tmp}/modalyx-soak-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir tmp
export TMPDIR=$work/tmp

names=()
for ((i = 0; i < reports; i++)); do names+=("r$i.out"); done
write_reports() { for name in "${names[@]}"; do cp "$1" "$name"; done; }

# Each kind of batch: its arguments after -o out, and where standard input comes from.
kinds=(plain stdin fifo baseline baseline-stdin summary-only)
arguments_of() {
  case $1 in
    plain) echo "--table --plot ${names[*]}" ;;
    stdin) echo "--table --plot --stdin-name piped - ${names[*]}" ;;
    fifo) echo "--table --plot --stdin-name fifo fifo.out ${names[*]}" ;;
    baseline) echo "--table --plot --baseline base.out ${names[*]}" ;;
    baseline-stdin) echo "--table --plot --baseline - ${names[*]}" ;;
    summary-only) echo "--summary-only --stdin-name piped - ${names[*]}" ;;
  esac
}
cp "$earlier_report" base.out

# Runs the program on a kind of batch into out/, in the background; its process id in $run, the
# FIFO's writer (if any) in $writer.
start() {
  local kind=$1 input=$2
  writer=
  if [[ $kind == fifo ]]; then
    rm -f fifo.out
    mkfifo fifo.out
    cat "$input" >fifo.out &
    writer=$!
  fi
  local stdin=/dev/null
  [[ $kind == stdin || $kind == summary-only ]] && stdin=$input
  [[ $kind == baseline-stdin ]] && stdin=base.out
  # A job started in the background by a script has SIGINT ignored: the program gets it back.
  # shellcheck disable=SC2046
  if [[ $kind == summary-only ]]; then
    env --default-signal=INT "$program" $(arguments_of "$kind") <"$stdin" >/dev/null 2>&1 &
  else
    env --default-signal=INT "$program" -o out $(arguments_of "$kind") <"$stdin" >/dev/null 2>&1 &
  fi
  run=$!
}
finish() {
  { wait "$run" || true; } 2>/dev/null
  if [[ -n $writer ]]; then
    kill "$writer" 2>/dev/null || true
    wait "$writer" 2>/dev/null || true
  fi
}

# One line per folder of out/: the folder, then each file of the program's outputs with its hash.
sets_of() {
  (cd "$1" && find . -type f ! -name '.modalyx*' -print0 | sort -z | xargs -0 -r sha256sum) |
    awk '{ folder = $2; sub(/\/[^\/]*$/, "", folder); file = $2; sub(/.*\//, "", file)
           sets[folder] = sets[folder] " " file ":" $1 }
         END { for (f in sets) print f sets[f] }' | sort
}
# The program's own files left anywhere: temporaries, copies, and (outside -o's folders) locks.
leftovers() {
  find out tmp -name '.modalyx-*' 2>/dev/null
  find tmp -name '.modalyx' 2>/dev/null
}

interrupted=0 ended_by_signal=0 checks=0 whole_new=0 mixed=0 left=0
killed=0 killed_checks=0 killed_marked=0 killed_unmarked_mixed=0 repaired_bad=0
for kind in "${kinds[@]}"; do
  # The two whole sets each folder may hold, and how long an uninterrupted run takes.
  rm -rf out ref_earlier ref_later
  write_reports "$earlier_report"
  start "$kind" "$earlier_report"
  finish
  [[ -d out ]] && mv out ref_earlier
  write_reports "$later_report"
  began=$(date +%s%N)
  start "$kind" "$later_report"
  finish
  took_ms=$((($(date +%s%N) - began) / 1000000))
  [[ -d out ]] && mv out ref_later
  if [[ $kind != summary-only ]]; then
    sets_of ref_earlier >earlier.sets
    sets_of ref_later >later.sets
  fi

  for ((round = 0; round < rounds; round++)); do
    rm -rf out
    [[ -d ref_earlier ]] && cp -a ref_earlier out
    signal=$(shuf -n1 -e INT TERM HUP)
    kill_it=0
    if ((round % 5 == 4)); then kill_it=1 signal=KILL; fi
    delay_ms=$((RANDOM % (took_ms * 3 / 4 + 1)))
    start "$kind" "$later_report"
    sleep "$((delay_ms / 1000)).$(printf '%03d' $((delay_ms % 1000)))"
    if kill -s "$signal" "$run" 2>/dev/null; then :; fi
    status=0
    { wait "$run" || status=$?; } 2>/dev/null
    finish
    if ((kill_it)); then killed=$((killed + 1)); else interrupted=$((interrupted + 1)); fi
    if ((status > 128)); then ended_by_signal=$((ended_by_signal + 1)); fi

    if [[ $kind != summary-only ]]; then
      # Each folder of the earlier sets: whole new, whole earlier, or mixed; and whether names of a
      # set being renamed stand beside its files.
      sets_of out >now.sets
      find out \( -name '.modalyx-new-*' -o -name '.modalyx-old-*' \) -printf '%h\n' | sed 's|^out|.|' | sort -u >marked
      read -r folders new _ mix marked_mix unmarked_mix < <(awk '
        FILENAME == ARGV[1] { marked[$1] = 1; next }
        FILENAME == ARGV[2] { earlier[$1] = $0; next }
        FILENAME == ARGV[3] { later[$1] = $0; next }
        { now[$1] = $0 }
        END {
          for (f in earlier) {
            n++
            if (now[f] == later[f]) w++
            else if (now[f] == earlier[f]) e++
            else { m++; if (f in marked) mm++; else { um++; print "mixed: " f > "/dev/stderr" } }
          }
          print n + 0, w + 0, e + 0, m + 0, mm + 0, um + 0
        }' marked earlier.sets later.sets now.sets)
      if ((kill_it)); then
        killed_checks=$((killed_checks + folders)) killed_marked=$((killed_marked + marked_mix))
        killed_unmarked_mixed=$((killed_unmarked_mixed + unmarked_mix))
      else
        checks=$((checks + folders)) whole_new=$((whole_new + new)) mixed=$((mixed + mix))
        ((mix == 0)) || echo "mixed after $kind round $round, $signal after ${delay_ms} ms" >&2
      fi
    fi
    if ((!kill_it)) && [[ -n $(leftovers) ]]; then
      left=$((left + 1))
      echo "left behind: $kind round $round $signal after ${delay_ms} ms: $(leftovers | tr '\n' ' ')" >&2
    fi
    if ((kill_it)); then
      # The next run that writes into each folder makes it whole, and nothing of the killed run stays.
      start "$kind" "$later_report"
      finish
      if [[ $kind != summary-only ]] && ! cmp -s <(sets_of out) later.sets; then
        repaired_bad=$((repaired_bad + 1))
        echo "not whole after the next run: $kind round $round" >&2
      fi
      if [[ -n $(leftovers) ]]; then
        repaired_bad=$((repaired_bad + 1))
        echo "left after the next run: $kind round $round: $(leftovers | tr '\n' ' ')" >&2
      fi
    fi
  done
  echo "$kind: $rounds runs of $reports reports (an uninterrupted run takes $took_ms ms)"
done

echo "interrupted (INT, TERM, HUP): $interrupted runs, $ended_by_signal of all runs ended by their signal"
echo "  folder checks: $checks; whole new set: $whole_new; earlier set: $((checks - whole_new - mixed)); mixed: $mixed"
echo "  runs that left a file of their own: $left"
echo "killed (KILL): $killed runs; folder checks: $killed_checks; mixed beside .modalyx-new-/-old- names: $killed_marked;"
echo "  mixed without such a name: $killed_unmarked_mixed; not whole or not clean after the next run: $repaired_bad"
((mixed == 0 && left == 0 && killed_unmarked_mixed == 0 && repaired_bad == 0))

#!/usr/bin/env bash
# Times the program on large reports against what a user would do instead and against the floor:
#   (a) none: about 2,000,000 lines (240 MB) with no section the program looks for;
#   (b) all: the four sections after 1,990,000 lines of other output;
#   (c) nolf: a 200 MB report without a line feed;
#   (d) small: 200,000 lines, no section.
# The other lines are 60-130 characters of numbers in exponent form, a page heading every 55 lines.
# Alternating in one run, for each case: the program (report name from a file, no terminal), GNU
# grep -c -F for each of the four markers (the sum), a plain read of the file in 256 KiB blocks (dd),
# and the passes with the plain line-by-line search (bench/plain_search). Prints the medians of the
# wall times, the program's time as a ratio to each, its peak resident memory, and the medians of
# the CPU times (user and system) of the program and of the read, with their ratio: on a shared
# machine CPU time varies less than wall time.
#   bench/run.sh [runs [case...]]        (default: 5 runs of every case)
# With MODALYX_BEFORE set to an earlier build of the program, that one is timed in the same
# alternation too: its wall time, the program's ratio to it, its peak memory, its CPU time and that
# as a ratio to the read's.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
shift $(($# > 0 ? 1 : 0))
cases=("$@")
[[ ${#cases[@]} -gt 0 ]] || cases=(none all nolf small)
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
root=$PWD
measure=$root/build/bench/bench/measure
program=$root/build/bench/modalyx
plain=$root/build/bench/bench/plain_search
scratch=$(mktemp -d "${TMPDIR:-/tmp}/modalyx-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
markers=("R E A L   E I G E N V A L U E S" "P A R T" "E F F E C T I V E" "CENTER OF MASS")
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# Runs measure and appends its wall time, peak memory and CPU time to the files named by the prefix.
timed() {
  local prefix=$1
  shift
  local seconds rss cpu
  read -r seconds rss cpu < <("$measure" "$@")
  echo "$seconds" >>"$prefix.wall"
  echo "$rss" >>"$prefix.rss"
  echo "$cpu" >>"$prefix.cpu"
}

make_case() {
  case $1 in
    none) "$root/bench/make_report.sh" 2000000 none ;;
    all) "$root/bench/make_report.sh" 2000000 all ;;
    nolf) head -c 200000000 /dev/zero | tr '\0' 'x' ;;
    small) "$root/bench/make_report.sh" 200000 none ;;
  esac
}

before=${MODALYX_BEFORE:-}
printf "%-6s %4s %8s %8s %5s %8s %5s %8s %5s %8s | %7s %7s %5s" case MB program "4 greps" ratio "read" ratio plain \
  ratio "peak KiB" "cpu" "read" ratio
[[ -n $before ]] && printf " | %8s %5s %8s %7s %5s" before ratio "peak KiB" "cpu" ratio
printf "\n"
for kind in "${cases[@]}"; do
  make_case "$kind" >"$scratch/$kind.out"
  echo "$kind.out" >"$scratch/name.$kind"
  for what in program greps read plain before; do
    for unit in wall rss cpu; do : >"$scratch/$what.$kind.$unit"; done
  done
  for ((run = 0; run < runs; run++)); do
    (cd "$scratch" && timed "$scratch/program.$kind" "name.$kind" "$program")
    total=0
    for marker in "${markers[@]}"; do
      read -r seconds _ < <("$measure" - grep -c -F "$marker" "$scratch/$kind.out")
      total=$(awk -v a="$total" -v b="$seconds" 'BEGIN { print a + b }')
    done
    echo "$total" >>"$scratch/greps.$kind.wall"
    timed "$scratch/read.$kind" - dd if="$scratch/$kind.out" of=/dev/null bs=256K status=none
    (cd "$scratch" && timed "$scratch/plain.$kind" - "$plain" "$kind.out")
    if [[ -n $before ]]; then (cd "$scratch" && timed "$scratch/before.$kind" "name.$kind" "$before"); fi
  done
  p=$(median <"$scratch/program.$kind.wall")
  g=$(median <"$scratch/greps.$kind.wall")
  r=$(median <"$scratch/read.$kind.wall")
  s=$(median <"$scratch/plain.$kind.wall")
  pc=$(median <"$scratch/program.$kind.cpu")
  rc=$(median <"$scratch/read.$kind.cpu")
  peak=$(sort -n "$scratch/program.$kind.rss" | tail -1)
  mb=$(($(stat -c %s "$scratch/$kind.out") / 1000000))
  printf "%-6s %4s %7.3fs %7.3fs %5s %7.3fs %5s %7.3fs %5s %8s | %6.3fs %6.3fs %5s" "$kind" "$mb" "$p" "$g" \
    "$(ratio "$p" "$g")" "$r" "$(ratio "$p" "$r")" "$s" "$(ratio "$p" "$s")" "$peak" "$pc" "$rc" "$(ratio "$pc" "$rc")"
  if [[ -n $before ]]; then
    b=$(median <"$scratch/before.$kind.wall")
    bc=$(median <"$scratch/before.$kind.cpu")
    printf " | %7.3fs %5s %8s %6.3fs %5s" "$b" "$(ratio "$p" "$b")" "$(sort -n "$scratch/before.$kind.rss" | tail -1)" \
      "$bc" "$(ratio "$bc" "$rc")"
  fi
  printf "\n"
  rm -f "$scratch/$kind.out"
done

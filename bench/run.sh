#!/usr/bin/env bash
# Times the program on large reports against what a user would do instead and against the floor:
#   (a) none: about 2,000,000 lines (240 MB) with no section the program looks for;
#   (b) all: the four sections after 1,990,000 lines of other output;
#   (c) nolf: a 200 MB report without a line feed;
#   (d) small: 200,000 lines, no section.
# The other lines are 60-130 characters of numbers in exponent form, a page heading every 55 lines.
# Alternating in one run, for each case: the program (report name from a file, no terminal), GNU
# grep -c -F for each of the four markers (the sum), a plain read of the file in 256 KiB blocks (dd),
# and the passes with the plain line-by-line search (bench/plain_search). Prints the medians, the
# program's time as a ratio to each, and its peak resident memory.
#   bench/run.sh [runs]        (default: 5 runs)
# With MODALYX_BEFORE set to an earlier build of the program, that one is timed in the same
# alternation too, with its peak memory, and the program's time as a ratio to its time.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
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
seconds_of() { read -r s _ < <("$@"); echo "$s"; }

make_case() {
  case $1 in
    none) "$root/bench/make_report.sh" 2000000 none ;;
    all) "$root/bench/make_report.sh" 2000000 all ;;
    nolf) head -c 200000000 /dev/zero | tr '\0' 'x' ;;
    small) "$root/bench/make_report.sh" 200000 none ;;
  esac
}

before=${MODALYX_BEFORE:-}
printf "%-6s %8s %9s %9s %6s %9s %6s %9s %6s %9s" case MB program "4 greps" ratio "read" ratio plain ratio "peak KiB"
[[ -n $before ]] && printf " %9s %6s %9s" before ratio "peak KiB"
printf "\n"
for kind in none all nolf small; do
  make_case "$kind" >"$scratch/$kind.out"
  echo "$kind.out" >"$scratch/name.$kind"
  for what in program greps read plain rss before before_rss; do : >"$scratch/$what.$kind"; done
  for ((run = 0; run < runs; run++)); do
    read -r seconds rss < <(cd "$scratch" && "$measure" "name.$kind" "$program")
    echo "$seconds" >>"$scratch/program.$kind"
    echo "$rss" >>"$scratch/rss.$kind"
    total=0
    for marker in "${markers[@]}"; do
      seconds=$(seconds_of "$measure" - grep -c -F "$marker" "$scratch/$kind.out")
      total=$(awk -v a="$total" -v b="$seconds" 'BEGIN { print a + b }')
    done
    echo "$total" >>"$scratch/greps.$kind"
    seconds_of "$measure" - dd if="$scratch/$kind.out" of=/dev/null bs=256K status=none >>"$scratch/read.$kind"
    (cd "$scratch" && seconds_of "$measure" - "$plain" "$kind.out") >>"$scratch/plain.$kind"
    if [[ -n $before ]]; then
      read -r seconds rss < <(cd "$scratch" && "$measure" "name.$kind" "$before")
      echo "$seconds" >>"$scratch/before.$kind"
      echo "$rss" >>"$scratch/before_rss.$kind"
    fi
  done
  p=$(median <"$scratch/program.$kind")
  g=$(median <"$scratch/greps.$kind")
  r=$(median <"$scratch/read.$kind")
  s=$(median <"$scratch/plain.$kind")
  peak=$(sort -n "$scratch/rss.$kind" | tail -1)
  mb=$(($(stat -c %s "$scratch/$kind.out") / 1000000))
  printf "%-6s %8s %8.3fs %8.3fs %6s %8.3fs %6s %8.3fs %6s %9s" "$kind" "$mb" "$p" "$g" "$(ratio "$p" "$g")" \
    "$r" "$(ratio "$p" "$r")" "$s" "$(ratio "$p" "$s")" "$peak"
  if [[ -n $before ]]; then
    b=$(median <"$scratch/before.$kind")
    printf " %8.3fs %6s %9s" "$b" "$(ratio "$p" "$b")" "$(sort -n "$scratch/before_rss.$kind" | tail -1)"
  fi
  printf "\n"
  rm -f "$scratch/$kind.out"
done

#!/usr/bin/env bash
# The study page at its bound: 1,000 reports of 100 modes each (examples/make_study.py), one run with
# --html, then the page drawn by headless Chromium. Prints the page's size and Chromium's time to
# draw it: by the page's own clock (navigation to the first frame after loading), and the wall and
# processor time of a screenshot beside those of an empty page; the goal is under 5 MB and 3 s. On
# a machine busy with other work the wall times grow; the processor times do not.
#   bench/study_page.sh [PROGRAM [RUNS]]   (default: build/test/modalyx, 3 runs)
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/test/modalyx}")
runs=${2:-3}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/modalyx-page-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

python3 examples/make_study.py -o "$scratch/study" --runs 1000 --modes 100
(cd "$scratch" && find study -name bracket.out | sort > list)
start=$(date +%s.%N)
(cd "$scratch" && "$program" --summary-only --check --format csv --files-from list --html study.html >/dev/null 2>&1) || true
end=$(date +%s.%N)
bytes=$(stat -c %s "$scratch/study.html")
echo "page: $(wc -l < "$scratch/list") reports, $bytes bytes ($(awk -v b="$bytes" 'BEGIN { printf "%.2f", b / 1e6 }') MB), made in $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }') s"
printf '<!DOCTYPE html>\n<html><body></body></html>\n' > "$scratch/empty.html"
# A copy of the page that, once loaded and drawn, writes the time since the navigation began into
# its title, which --dump-dom shows.
python3 - "$scratch/study.html" "$scratch/probe.html" <<'PY'
import sys
page = open(sys.argv[1], encoding="utf-8").read()
probe = ("<script>window.addEventListener('load', function () { requestAnimationFrame(function () { "
         "setTimeout(function () { document.title = 'drawn ' + Math.round(performance.now()); }, 0); }); });</script>")
open(sys.argv[2], "w", encoding="utf-8").write(page.replace("</head>", probe + "</head>", 1))
PY

browser=(chromium --headless --no-sandbox --disable-gpu --disable-background-networking --disable-component-update
  --disable-sync --no-first-run --user-data-dir="$scratch/profile" --window-size=1300,3000)
# The wall time and the processor time (user and system, Chromium's processes together) of a
# screenshot of the file: the processor time does not grow with the machine's other load.
shot() {
  rm -rf "$scratch/profile"
  /usr/bin/time -f "%e %U %S" -o "$scratch/time" timeout 120 "${browser[@]}" --screenshot="$scratch/shot.png" \
    "file://$1" >/dev/null 2>&1
  awk '{ printf "%.2f %.2f\n", $1, $2 + $3 }' "$scratch/time"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
: > "$scratch/page"
: > "$scratch/empty"
: > "$scratch/drawn"
for ((i = 0; i < runs; i++)); do
  shot "$scratch/empty.html" >> "$scratch/empty"
  shot "$scratch/study.html" >> "$scratch/page"
  rm -rf "$scratch/profile"
  timeout 120 "${browser[@]}" --virtual-time-budget=20000 --dump-dom "file://$scratch/probe.html" 2>/dev/null |
    sed -n 's/.*<title>drawn \([0-9]*\)<.*/\1/p' | head -1 >> "$scratch/drawn"
done
page_wall=$(cut -d' ' -f1 "$scratch/page" | median)
page_cpu=$(cut -d' ' -f2 "$scratch/page" | median)
empty_wall=$(cut -d' ' -f1 "$scratch/empty" | median)
empty_cpu=$(cut -d' ' -f2 "$scratch/empty" | median)
drawn=$(median < "$scratch/drawn")
echo "chromium, median of $runs (load average $(cut -d' ' -f1 /proc/loadavg)):"
echo "  loaded and drawn $(awk -v d="$drawn" 'BEGIN { printf "%.2f", d / 1000 }') s after the navigation began (the page's own clock)"
echo "  screenshot $page_wall s wall, $page_cpu s processor; of an empty page $empty_wall s wall, $empty_cpu s processor"
echo "  the page's own share: $(awk -v a="$page_cpu" -v b="$empty_cpu" 'BEGIN { printf "%.2f", a - b }') s processor, $(awk -v a="$page_wall" -v b="$empty_wall" 'BEGIN { printf "%.2f", a - b }') s wall"
if [ -n "${MODALYX_PAGE_SHOT:-}" ]; then cp "$scratch/shot.png" "$MODALYX_PAGE_SHOT"; fi

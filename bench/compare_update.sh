#!/usr/bin/env bash
# Whole-process comparison of one update with a terminal feed reader's reload.
#
# Starts the demo site once, then times, in pairs and in alternating order:
#   - ours: kalvani-update-once, one phone update with full texts into a container with the
#     settings made and an empty store (and, in a third column, the same with the image
#     prefetch);
#   - newsboat: "newsboat -x reload" of the site's RSS feed (the same 47 threads with the same full
#     texts), with its own config and an empty cache in a temporary folder.
# Prints the medians, the ratios and our peak memory.
#
#   bench/compare_update.sh [pairs]        # default 21 pairs
#
# Needs a release build (cmake --preset release && cmake --build --preset release) and newsboat
# (scripts/setup --bench installs it). BUILD_DIR overrides build/release.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
pairs="${1:-21}"
build="${BUILD_DIR:-$root/build/release}"
site_bin="$build/demo-site/kalvani-demo-site"
update_bin="$build/bench/kalvani-update-once"

source "$root/bench/compare_common.sh"
compare_prepare compare_update "$pairs" "$site_bin" "$update_bin"

# Two containers with the user's settings already made (full texts; images off or on), as on a
# phone before its update: each timed run starts from a copy, with an empty store.
mkdir "$work/home-text" "$work/home-images"
"$update_bin" --site "$base" --home "$work/home-text" --settings-only
"$update_bin" --site "$base" --home "$work/home-images" --settings-only --images

# Milliseconds of one command: wall time and processor time (user + system, of the command and
# its threads), from the shell's own `time` (no extra process in the interval), on one line.
elapsed_ms() {
  local TIMEFORMAT='%3R %3U %3S' times
  times="$( { time "$@" >/dev/null 2>&1; } 2>&1 )" ||
    { echo "compare_update: failed: $*" >&2; return 1; }
  awk '{ printf "%.2f %.2f\n", $1 * 1000, ($2 + $3) * 1000 }' <<<"$times"
}

# A fresh copy of the prepared container for the arguments (--images or none).
fresh_device() {
  rm -rf "$work/device"
  if [ "${1:-}" = --images ]; then cp -a "$work/home-images" "$work/device"
  else cp -a "$work/home-text" "$work/device"; fi
}

run_ours() {
  fresh_device "$@"
  elapsed_ms "$update_bin" --site "$base" --home "$work/device" "$@"
}

run_newsboat() {
  rm -f "$work/cache.db" "$work/cache.db.lock"
  elapsed_ms newsboat -x reload -u "$work/urls" -c "$work/cache.db" -C "$work/newsboat.conf"
}

# The median of one column (1: wall, 2: processor time) of the runs' lines.
median() {
  awk -v c="$1" '{ print $c }' | sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# One untimed round warms the file cache and checks that both sides work.
run_ours >/dev/null
run_ours --images >/dev/null
run_newsboat >/dev/null

: >"$work/ours.txt"
: >"$work/images.txt"
: >"$work/newsboat.txt"
for i in $(seq 1 "$pairs"); do
  if [ $((i % 2)) -eq 1 ]; then
    run_ours >>"$work/ours.txt"
    run_newsboat >>"$work/newsboat.txt"
    run_ours --images >>"$work/images.txt"
  else
    run_ours --images >>"$work/images.txt"
    run_newsboat >>"$work/newsboat.txt"
    run_ours >>"$work/ours.txt"
  fi
done

ours="$(median 1 <"$work/ours.txt")"
images="$(median 1 <"$work/images.txt")"
theirs="$(median 1 <"$work/newsboat.txt")"
ours_cpu="$(median 2 <"$work/ours.txt")"
images_cpu="$(median 2 <"$work/images.txt")"
theirs_cpu="$(median 2 <"$work/newsboat.txt")"

stats() {
  fresh_device "$@"
  "$update_bin" --site "$base" --home "$work/device" --stats "$@"
}
text_stats="$(stats)"
images_stats="$(stats --images)"
text_rss="$(sed -n 's/^peak_rss_kb //p' <<<"$text_stats")"
images_rss="$(sed -n 's/^peak_rss_kb //p' <<<"$images_stats")"
stored="$(sed -n 's/^stored_posts //p' <<<"$text_stats")"

echo "Whole process, loopback, empty store each run, $pairs pairs (medians, ms: wall, processor):"
printf '  %-44s %8s %8s\n' "kalvani update without images" "$ours" "$ours_cpu"
printf '  %-44s %8s %8s\n' "kalvani update with image prefetch" "$images" "$images_cpu"
printf '  %-44s %8s %8s\n' "newsboat reload of the same threads (RSS)" "$theirs" "$theirs_cpu"
awk -v a="$ours" -v b="$images" -v c="$theirs" 'BEGIN {
  printf "Ratios to newsboat, wall: without images %.2fx, with images %.2fx\n", a / c, b / c }'
awk -v a="$ours_cpu" -v b="$images_cpu" -v c="$theirs_cpu" 'BEGIN {
  printf "Ratios to newsboat, processor: without images %.2fx, with images %.2fx\n", a / c, b / c }'
echo "Peak memory: update without images $((text_rss / 1024)) MB, with images $((images_rss / 1024)) MB (stored posts: $stored)"

# Syncs of one update (fsync and fdatasync of every thread), when strace is at hand.
if command -v strace >/dev/null; then
  syncs() {
    fresh_device "$@"
    strace -f -qq -c -e trace=fsync,fdatasync -o "$work/syncs.txt" \
      "$update_bin" --site "$base" --home "$work/device" "$@" >/dev/null 2>&1
    awk '$NF == "total" { print $4 + 0; found = 1 } END { if (!found) print 0 }' \
      "$work/syncs.txt"
  }
  echo "Syncs per update (fsync, fdatasync): without images $(syncs), with images $(syncs --images)"
fi

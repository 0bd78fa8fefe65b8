#!/usr/bin/env bash
# Whole-process comparison of one update with a terminal feed reader's reload.
#
# Starts the demo site once, then times, in pairs and in alternating order:
#   - ours: kalvani-update-once, one phone update with full texts into an empty container
#     (and, in a third column, the same with the image prefetch);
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

for program in "$site_bin" "$update_bin"; do
  if [ ! -x "$program" ]; then
    echo "compare_update: $program is missing; build the release preset first" >&2
    exit 2
  fi
done
if ! command -v newsboat >/dev/null; then
  echo "compare_update: newsboat is not installed; run scripts/setup --bench" >&2
  exit 2
fi
if ! [[ "$pairs" =~ ^[0-9]+$ ]] || [ "$pairs" -lt 1 ]; then
  echo "usage: $0 [pairs]" >&2
  exit 2
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/compare-update-XXXXXX")"
site_pid=""
cleanup() {
  if [ -n "$site_pid" ]; then kill "$site_pid" 2>/dev/null || true; wait "$site_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The site on a free port; its first line names its address.
"$site_bin" --port 0 >"$work/site.out" 2>&1 &
site_pid=$!
base=""
for _ in $(seq 1 200); do
  base="$(sed -n 's/^Demo site: \(http:[^ ]*\).*/\1/p' "$work/site.out")"
  [ -n "$base" ] && break
  sleep 0.05
done
if [ -z "$base" ]; then
  echo "compare_update: the demo site did not start" >&2
  cat "$work/site.out" >&2
  exit 1
fi

echo "$base/rss.xml" >"$work/urls"
# Reload only, one feed, nothing downloaded beyond the feed itself.
cat >"$work/newsboat.conf" <<'CONF'
reload-threads 1
show-read-feeds yes
cleanup-on-quit no
CONF

# Milliseconds of one command, from the shell's own clock (no extra process in the interval).
elapsed_ms() {
  local start end
  start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || { echo "compare_update: failed: $*" >&2; return 1; }
  end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f\n", (b - a) * 1000 }'
}

run_ours() {
  rm -rf "$work/device"
  mkdir "$work/device"
  elapsed_ms "$update_bin" --site "$base" --home "$work/device" "$@"
}

run_newsboat() {
  rm -f "$work/cache.db" "$work/cache.db.lock"
  elapsed_ms newsboat -x reload -u "$work/urls" -c "$work/cache.db" -C "$work/newsboat.conf"
}

median() {
  sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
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

ours="$(median <"$work/ours.txt")"
images="$(median <"$work/images.txt")"
theirs="$(median <"$work/newsboat.txt")"

stats() {
  rm -rf "$work/device" && mkdir "$work/device"
  "$update_bin" --site "$base" --home "$work/device" --stats "$@"
}
text_stats="$(stats)"
images_stats="$(stats --images)"
text_rss="$(sed -n 's/^peak_rss_kb //p' <<<"$text_stats")"
images_rss="$(sed -n 's/^peak_rss_kb //p' <<<"$images_stats")"
stored="$(sed -n 's/^stored_posts //p' <<<"$text_stats")"

echo "Whole process, loopback, empty store each run, $pairs pairs (medians, ms):"
printf '  %-44s %8s\n' "kalvani update without images" "$ours"
printf '  %-44s %8s\n' "kalvani update with image prefetch" "$images"
printf '  %-44s %8s\n' "newsboat reload of the same threads (RSS)" "$theirs"
awk -v a="$ours" -v b="$images" -v c="$theirs" 'BEGIN {
  printf "Ratios to newsboat: without images %.2fx, with images %.2fx\n", a / c, b / c }'
echo "Peak memory: update without images $((text_rss / 1024)) MB, with images $((images_rss / 1024)) MB (stored posts: $stored)"

# Syncs of one update (fsync and fdatasync of every thread), when strace is at hand.
if command -v strace >/dev/null; then
  syncs() {
    rm -rf "$work/device" && mkdir "$work/device"
    strace -f -qq -c -e trace=fsync,fdatasync -o "$work/syncs.txt" \
      "$update_bin" --site "$base" --home "$work/device" "$@" >/dev/null 2>&1
    awk '$NF == "total" { print $4 + 0; found = 1 } END { if (!found) print 0 }' \
      "$work/syncs.txt"
  }
  echo "Syncs per update (fsync, fdatasync): without images $(syncs), with images $(syncs --images)"
fi

#!/usr/bin/env bash
# Whole-process comparison of a cold start with a terminal feed reader's print of its unread
# articles, over the same news.
#
# Starts the demo site once, then:
#   - ours: kalvani on a container that one earlier run filled with the site's threads (47, with
#     their preview pictures) and updated a moment ago, so that the launch starts no update: the
#     launch, the top list printed, `quit`;
#   - newsboat: "newsboat -x print-unread" over a cache that one reload filled with the same
#     threads from the site's RSS feed.
# Both are timed by process_start_bench --pair, in pairs and in alternating order: for ours the
# time until the first screen was printed and the whole process, for newsboat the whole process
# (it prints its line and ends), and each one's own peak memory.
#
#   bench/compare_start.sh [pairs]        # default 21 pairs
#
# Needs a release build (cmake --preset release && cmake --build --preset release) and newsboat
# (scripts/setup --bench installs it). BUILD_DIR overrides build/release.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
pairs="${1:-21}"
build="${BUILD_DIR:-$root/build/release}"
site_bin="$build/demo-site/kalvani-demo-site"
kalvani_bin="$build/kalvani"
timer_bin="$build/bench/process_start_bench"

for program in "$site_bin" "$kalvani_bin" "$timer_bin"; do
  if [ ! -x "$program" ]; then
    echo "compare_start: $program is missing; build the release preset first" >&2
    exit 2
  fi
done
if ! command -v newsboat >/dev/null; then
  echo "compare_start: newsboat is not installed; run scripts/setup --bench" >&2
  exit 2
fi
if ! [[ "$pairs" =~ ^[0-9]+$ ]] || [ "$pairs" -lt 1 ]; then
  echo "usage: $0 [pairs]" >&2
  exit 2
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/compare-start-XXXXXX")"
site_pid=""
cleanup() {
  if [ -n "$site_pid" ]; then kill "$site_pid" 2>/dev/null || true; wait "$site_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

"$site_bin" --port 0 >"$work/site.out" 2>&1 &
site_pid=$!
base=""
for _ in $(seq 1 200); do
  base="$(sed -n 's/^Demo site: \(http:[^ ]*\).*/\1/p' "$work/site.out")"
  [ -n "$base" ] && break
  sleep 0.05
done
if [ -z "$base" ]; then
  echo "compare_start: the demo site did not start" >&2
  cat "$work/site.out" >&2
  exit 1
fi

# Ours: one run fills the container (the first update and its pictures), the timed ones find
# the update done a moment ago.
printf 'wait 5\nquit\n' >"$work/fill.txt"
printf 'quit\n' >"$work/quit.txt"
mkdir "$work/device" "$work/cloud"
"$kalvani_bin" --home "$work/device" --cloud "$work/cloud" --site "$base" --script "$work/fill.txt" \
  >/dev/null
# Newsboat: one reload fills its cache with the same threads.
echo "$base/rss.xml" >"$work/urls"
cat >"$work/newsboat.conf" <<'CONF'
reload-threads 1
show-read-feeds yes
cleanup-on-quit no
CONF
newsboat -x reload -u "$work/urls" -c "$work/cache.db" -C "$work/newsboat.conf" >/dev/null 2>&1

echo "Cold start, loopback, $pairs pairs (medians):"
"$timer_bin" --runs "$pairs" \
  --pair "$kalvani_bin" --home "$work/device" --cloud "$work/cloud" --site "$base" \
  --script "$work/quit.txt" \
  --vs "$(command -v newsboat)" -x print-unread -u "$work/urls" -c "$work/cache.db" \
  -C "$work/newsboat.conf"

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

source "$root/bench/compare_common.sh"
compare_prepare compare_start "$pairs" "$site_bin" "$kalvani_bin" "$timer_bin"

# Ours: one run fills the container (the first update and its pictures), the timed ones find
# the update done a moment ago.
printf 'wait 5\nquit\n' >"$work/fill.txt"
printf 'quit\n' >"$work/quit.txt"
mkdir "$work/device" "$work/cloud"
"$kalvani_bin" --home "$work/device" --cloud "$work/cloud" --site "$base" --script "$work/fill.txt" \
  >/dev/null
# Newsboat: one reload fills its cache with the same threads.
newsboat -x reload -u "$work/urls" -c "$work/cache.db" -C "$work/newsboat.conf" >/dev/null 2>&1

echo "Cold start, loopback, $pairs pairs (medians):"
"$timer_bin" --runs "$pairs" \
  --pair "$kalvani_bin" --home "$work/device" --cloud "$work/cloud" --site "$base" \
  --script "$work/quit.txt" \
  --vs "$(command -v newsboat)" -x print-unread -u "$work/urls" -c "$work/cache.db" \
  -C "$work/newsboat.conf"

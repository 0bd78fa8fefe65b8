# Shared by the whole-process comparisons with newsboat (compare_update.sh, compare_start.sh);
# sourced, not run. The caller sets `site_bin` (the demo site of the release build); after
# `compare_prepare NAME PAIRS PROGRAM...` it has:
#   work   a fresh folder, removed (with the demo site stopped) when the script exits;
#   base   the address of the demo site, started on a free loopback port;
#   $work/urls and $work/newsboat.conf: newsboat's feed list (the site's RSS feed) and its
#          configuration (reload only, one feed, nothing downloaded beyond the feed itself).
# PROGRAM... are the release programs the comparison needs (with the site); a missing one, a missing newsboat
# or a bad PAIRS ends the script with status 2, a site that does not start with status 1.

compare_prepare() {
  local name="$1" pairs="$2" program
  shift 2
  for program in "$@"; do
    if [ ! -x "$program" ]; then
      echo "$name: $program is missing; build the release preset first" >&2
      exit 2
    fi
  done
  if ! command -v newsboat >/dev/null; then
    echo "$name: newsboat is not installed; run scripts/setup --bench" >&2
    exit 2
  fi
  if ! [[ "$pairs" =~ ^[0-9]+$ ]] || [ "$pairs" -lt 1 ]; then
    echo "usage: $name [pairs]" >&2
    exit 2
  fi

  work="$(mktemp -d "${TMPDIR:-/tmp}/$name-XXXXXX")"
  compare_site_pid=""
  trap compare_cleanup EXIT

  # The site on a free port; its first line names its address.
  "$site_bin" --port 0 >"$work/site.out" 2>&1 &
  compare_site_pid=$!
  base=""
  for _ in $(seq 1 200); do
    base="$(sed -n 's/^Demo site: \(http:[^ ]*\).*/\1/p' "$work/site.out")"
    [ -n "$base" ] && break
    sleep 0.05
  done
  if [ -z "$base" ]; then
    echo "$name: the demo site did not start" >&2
    cat "$work/site.out" >&2
    exit 1
  fi

  echo "$base/rss.xml" >"$work/urls"
  cat >"$work/newsboat.conf" <<'CONF'
reload-threads 1
show-read-feeds yes
cleanup-on-quit no
CONF
}

compare_cleanup() {
  if [ -n "$compare_site_pid" ]; then
    kill "$compare_site_pid" 2>/dev/null || true
    wait "$compare_site_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}

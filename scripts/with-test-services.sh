#!/bin/sh
# Runs a command with the test services that scripts/services/*.sh provide: each script
# takes "start" or "stop"; a start prints lines NAME=VALUE that are exported to the command.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
state=$(mktemp -d "${TMPDIR:-/tmp}/trove-services.XXXXXX")
export TROVE_SERVICES_DIR="$state"
# What the programs keep in the user's cache (the indexes of ls-R files) goes with the run,
# never into the cache of whoever runs the tests.
export XDG_CACHE_HOME="$state/cache"
stop_all() {
  for s in "$here"/services/*.sh; do
    [ -f "$s" ] && sh "$s" stop >/dev/null 2>&1 || true
  done
  rm -rf "$state"
}
trap stop_all EXIT INT TERM
for s in "$here"/services/*.sh; do
  [ -f "$s" ] || continue
  for kv in $(sh "$s" start); do export "$kv"; done
done
"$@"

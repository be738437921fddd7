# Block holders for the benchmark scripts, which source this file after setting $holder (the
# build's bin/trove-block-holder) and $work (their temporary directory).
#   hold FD NAME      starts a holder of the shared block NAME (on the current TEXMFCNF), kept
#                     until file descriptor FD is closed; returns once the holder is ready
#   release_holders   closes descriptors 3 and 4 and waits for every holder started

holders=
hold() {
  mkfifo "$work/hold$1"
  eval "TROVE_SHM_NAME=$2 \"\$holder\" <\"\$work/hold$1\" >\"\$work/ready$1\" & exec $1>\"\$work/hold$1\""
  holders="$holders $!"
  tries=0
  until [ -s "$work/ready$1" ]; do
    tries=$((tries + 1))
    [ $tries -le 200 ] || { echo "$0: the block holder did not start" >&2; exit 1; }
    sleep 0.05
  done
}

release_holders() {
  exec 3>&- 4>&- 2>/dev/null || true
  for pid in $holders; do wait "$pid" 2>/dev/null || true; done
}

# Helpers of the installation tests, sourced by each script.
# A test prints what differs and exits 1; 77 tells ctest the test was skipped.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

skip() {
  echo "SKIPPED: $*"
  exit 77
}

# expect_eq WHAT ACTUAL EXPECTED: the whole texts must be equal.
expect_eq() {
  if [ "$2" != "$3" ]; then
    printf 'FAIL: %s\n--- expected\n%s\n--- actual\n%s\n' "$1" "$3" "$2" >&2
    exit 1
  fi
}

# A clean environment: the one a user has after logging in, with none of the search
# variables set. The shared block gets a name of its own, so that no other process's tables
# (with another configuration) are reused.
clean_env() {
  env -i PATH=/usr/bin:/bin HOME="$test_home" TROVE_SHM_NAME="install-test-$$" "$@"
}

# check_tfm FILE: a TFM file whose length word matches its size and that is not empty.
check_tfm() {
  [ -f "$1" ] || fail "no TFM file $1"
  size=$(wc -c <"$1")
  words=$(od -An -tu1 -N2 "$1" | awk '{print $1 * 256 + $2}')
  [ "$size" -gt 24 ] || fail "$1 is too short ($size bytes)"
  expect_eq "length word of $1 times 4" "$((words * 4))" "$size"
}

# The AFM file of Debian's fonts-urw-base35 that the tests convert.
urw_afm=/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.afm

require_urw_fonts() {
  [ -r "$urw_afm" ] || fail "$urw_afm is missing: install fonts-urw-base35 (scripts/deps)"
}

# Sourced by the release tests, once they know they can run: a work folder
# of their own, removed at exit, and fail, which says what is wrong and
# marks the test failed without stopping it.
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
status=0
fail() {
  echo "FAIL: $*"
  status=1
}

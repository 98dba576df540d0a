#!/bin/sh
# The clean-up of tools/check-fresh-debian.sh on a root of its own making: a
# scratch folder bind-mounted where the new root's /dev goes, with a tmpfs
# below it. While the bind mount is busy the clean-up must stop, say why,
# and leave the scratch folder's files alone; once it is free, unmount
# everything and remove the root, and still the scratch folder's files stay.
#   new_root_test.sh TOOLS_DIR
. "$1/new-root.sh"
[ "$(id -u)" -eq 0 ] || { echo "needs root to mount"; exit 77; }
work=$(mktemp -d) || exit 1
work=$(cd "$work" && pwd -P)
holder=""
cleanup() {
  [ -n "$holder" ] && kill "$holder" 2>/dev/null
  for point in $(mounts_below "$work"); do umount -l "$point"; done
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT
status=0
fail() {
  echo "FAIL: $*"
  status=1
}

scratch="$work/scratch" root="$work/root"
mkdir -p "$scratch/pts" "$root/dev" "$root/tmp"
echo kept >"$scratch/host-file"
touch "$root/tmp/made-inside"
mount --bind "$scratch" "$root/dev" 2>/dev/null || { echo "cannot bind-mount here"; exit 77; }
mount -t tmpfs tmpfs "$root/dev/pts" || fail "cannot mount a tmpfs"

# A process whose working folder is in the bind mount keeps it busy.
(cd "$root/dev" && exec sleep 600) &
holder=$!
for _ in $(seq 300); do
  [ "$(readlink "/proc/$holder/cwd")" = "$root/dev" ] && break
  sleep 0.1
done
remove_new_root "$root" 2>"$work/said" && fail "the clean-up went on though $root/dev is busy"
grep -q "cannot unmount $root/dev" "$work/said" || fail "the clean-up did not say what stays mounted: $(cat "$work/said")"
[ -f "$scratch/host-file" ] || fail "the clean-up removed a file through the busy mount"
[ -d "$root" ] || fail "the clean-up removed the root though something is mounted below it"

kill "$holder"
wait "$holder" 2>/dev/null
holder=""
remove_new_root "$root" 2>"$work/said" || fail "the clean-up failed once nothing is busy: $(cat "$work/said")"
[ -e "$root" ] && fail "the clean-up left the root"
[ -n "$(mounts_below "$work")" ] && fail "still mounted: $(mounts_below "$work")"
[ "$(cat "$scratch/host-file" 2>/dev/null)" = kept ] || fail "the clean-up removed a file of the mounted folder"

[ $status -eq 0 ] && echo "new root: a busy mount stops the clean-up, a free one is unmounted, nothing removed through it"
exit $status

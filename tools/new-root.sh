# The clean-up of a new root folder with file systems mounted below it, for
# tools/check-fresh-debian.sh. Sourced, never run: it defines two procedures.
#
# A bind mount makes the host's own files a part of the new root: removing
# the root through it would remove them (the host's /dev). So everything
# mounted below the root is unmounted first, and the root is removed only
# when nothing is mounted below it any more, and then without crossing into
# another file system.

# The mount points at or below FOLDER, deepest first. /proc/self/mountinfo
# writes a space as \040; the folders given here have none.
mounts_below() {
  awk -v top="$1" '$5 == top || index($5, top "/") == 1 { print $5 }' /proc/self/mountinfo |
    sort -r
}

# Unmounts everything below ROOT and removes it; when an unmount fails, says
# so and leaves ROOT as it is.
remove_new_root() {
  for point in $(mounts_below "$1"); do
    umount "$point" || {
      echo "check-fresh-debian: cannot unmount $point; $1 is left as it is." >&2
      echo "check-fresh-debian: end what uses it (fuser -vm $point), unmount it, then remove $1." >&2
      return 1
    }
  done
  if [ -n "$(mounts_below "$1")" ]; then
    echo "check-fresh-debian: still mounted below $1: $(mounts_below "$1" | tr "\n" " ")" >&2
    echo "check-fresh-debian: $1 is left as it is; unmount those, then remove it." >&2
    return 1
  fi
  rm -rf --one-file-system "$1"
}

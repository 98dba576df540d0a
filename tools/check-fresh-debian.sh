#!/bin/sh
# Runs the whole test suite from a clean clone on a fresh, minimal Debian 12
# (debootstrap --variant=minbase, then only make installed), so an install
# step the project's own files forget shows up here and not on a user's
# machine: first as root, which installs what the build needs, then as a
# normal user with a normal user's PATH, who installs nothing. Needs root and
# the Debian archive; takes a few minutes.
#
#   sudo sh tools/check-fresh-debian.sh [MIRROR]
#
# MIRROR defaults to the first Debian archive this machine's apt uses (its
# URI ends in /debian).
set -eu
machine_mirror() {
  { grep -h '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{print $2}'
    grep -h '^deb ' /etc/apt/sources.list 2>/dev/null | awk '{print $2}'
  } | grep -E '/debian/?$' | head -n 1  # not the security archive, nor another vendor's
}
mirror=${1:-$(machine_mirror)}
[ -n "$mirror" ] || { echo "check-fresh-debian: no Debian archive found; give one" >&2; exit 1; }
repo=$(git rev-parse --show-toplevel)
. "$repo/tools/new-root.sh"
command -v debootstrap >/dev/null 2>&1 || apt-get install -y -qq debootstrap
new=$(mktemp -d)
# The physical path, as /proc/self/mountinfo names the mount points.
root=$(cd "$new" && pwd -P)
[ -n "$root" ] && [ "$root" != / ] || exit 1
chmod 755 "$root"  # the new root: every user of it must get through it
trap 'remove_new_root "$root" || exit 1' EXIT
trap 'exit 130' HUP INT TERM  # so the clean-up runs on these too
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.log" 2>&1 ||
  { tail -20 "$root.log"; rm -f "$root.log"; exit 1; }
rm -f "$root.log"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"  # the end-to-end tests need ptys
mount -t tmpfs tmpfs "$root/tmp"
cp /etc/resolv.conf "$root/etc/"
chroot "$root" sh -c 'apt-get update -qq && apt-get install -y -qq make >/dev/null'
chroot "$root" useradd -m player
git clone -q "$repo" "$root/build/velox"
git clone -q "$repo" "$root/home/player/velox"
chroot "$root" chown -R player: /home/player/velox

# Each run starts from a clean environment: root's from the standard PATH,
# the player's from a login (runuser -l), with the PATH every user gets.
as_root=passed
as_player=passed
echo "=== make test as root"
chroot "$root" env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  sh -c 'cd /build/velox && CI=true bash .ci/run </dev/null' || as_root=FAILED
echo "=== make test as the normal user player"
chroot "$root" runuser -l player -c 'cd velox && CI=true bash .ci/run </dev/null' || as_player=FAILED
echo "=== on a fresh Debian 12: make test as root $as_root, as a normal user $as_player"
[ $as_root = passed ] && [ $as_player = passed ]

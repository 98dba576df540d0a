#!/bin/sh
# Runs the whole test suite from a clean clone on a fresh, minimal Debian 12
# (debootstrap --variant=minbase, then only make installed), so an install
# step the project's own files forget shows up here and not on a user's
# machine. Needs root and the Debian archive; takes a few minutes.
#
#   sudo sh tools/check-fresh-debian.sh [MIRROR]
#
# MIRROR defaults to the first Debian archive this machine's apt uses.
set -eu
machine_mirror() {
  { grep -h '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{print $2}'
    grep -h '^deb ' /etc/apt/sources.list 2>/dev/null | awk '{print $2}'
  } | grep -v security | head -n 1
}
mirror=${1:-$(machine_mirror)}
[ -n "$mirror" ] || { echo "check-fresh-debian: no Debian archive found; give one" >&2; exit 1; }
repo=$(git rev-parse --show-toplevel)
command -v debootstrap >/dev/null 2>&1 || apt-get install -y -qq debootstrap
root=$(mktemp -d)
cleanup() {
  for mounted in dev/pts dev proc tmp; do umount "$root/$mounted" 2>/dev/null || true; done
  rm -rf "$root"
}
trap cleanup EXIT
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.log" 2>&1 ||
  { tail -20 "$root.log"; exit 1; }
rm -f "$root.log"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"  # the end-to-end tests need ptys
mount -t tmpfs tmpfs "$root/tmp"
cp /etc/resolv.conf "$root/etc/"
git clone -q "$repo" "$root/build/velox"
chroot "$root" sh -c 'apt-get update -qq && apt-get install -y -qq make >/dev/null'
chroot "$root" sh -c 'cd /build/velox && CI=true bash .ci/run </dev/null'

#!/bin/sh
# Makes sure what a build needs is on the machine, and installs what is not.
#
#   sh tools/ensure-packages.sh NEED...
#
# Each NEED is KIND:NAME=PACKAGE, the thing looked for and the Debian package
# that brings it; a leading "?" marks a need that only some tests have, which
# never stops the build:
#   cmd:NAME       a command on the PATH               cmd:cmake=cmake
#   pc:MODULE      a pkg-config module                 pc:alsa=libasound2-dev
#   file:PATTERN   a file matching a shell pattern     file:/usr/lib/*/x.so=libx
#
# What is there is never asked of a package manager, so a machine without
# apt that has everything builds as well. When something is missing it is
# installed with apt-get: as root directly, otherwise through sudo when
# there is sudo. Failing that, the script says exactly what to install and
# stops the build.

missing_text=""     # what is missing, one "  - ..." line each
missing_needed=""   # the packages of the needs that stop the build
missing_optional="" # the packages of the needs that do not

found_need() {
  kind=${1%%:*}
  name=${1#*:}
  case "$kind" in
    cmd) command -v "$name" >/dev/null 2>&1 ;;
    pc) command -v pkg-config >/dev/null 2>&1 && pkg-config --exists "$name" ;;
    file)
      for path in $name; do
        [ -e "$path" ] && return 0
      done
      return 1
      ;;
    *)
      echo "ensure-packages: unknown kind of need \"$kind\" in \"$1\"" >&2
      exit 2
      ;;
  esac
}

describe_need() {
  case "${1%%:*}" in
    cmd) echo "the command ${1#*:}" ;;
    pc) echo "the pkg-config module ${1#*:}" ;;
    file) echo "a file ${1#*:}" ;;
  esac
}

check_needs() {
  missing_text=""
  missing_needed=""
  missing_optional=""
  for need in "$@"; do
    optional=""
    case "$need" in
      \?*) optional=1 need=${need#?} ;;
    esac
    case "$need" in
      *=*) ;;
      *)
        echo "ensure-packages: \"$need\" names no package (KIND:NAME=PACKAGE)" >&2
        exit 2
        ;;
    esac
    package=${need##*=}
    what=${need%=*}
    found_need "$what" && continue
    if [ -n "$optional" ]; then
      missing_text="$missing_text
  - $(describe_need "$what") (Debian package $package; only some tests need it)"
      missing_optional="$missing_optional $package"
    else
      missing_text="$missing_text
  - $(describe_need "$what") (Debian package $package)"
      missing_needed="$missing_needed $package"
    fi
  done
}

# How to run apt-get here: directly as root, through sudo otherwise; empty
# when neither can be done.
installer() {
  command -v apt-get >/dev/null 2>&1 || return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "env"
  elif command -v sudo >/dev/null 2>&1; then
    echo "sudo"
  fi
}

check_needs "$@"
[ -z "$missing_needed$missing_optional" ] && exit 0

run=$(installer)
if [ -z "$run" ]; then
  [ -z "$missing_needed" ] && exit 0  # only optional needs: their tests skip
  echo "The build needs what is not on this machine:$missing_text"
  if command -v apt-get >/dev/null 2>&1; then
    echo "Install it as root with:"
    echo "  apt-get install$missing_needed$missing_optional"
  else
    echo "Install it with your system's package manager (the Debian names are given above)."
  fi
  exit 1
fi

echo "Installing what the build needs:$missing_text"
# shellcheck disable=SC2086  # one package a word
packages=$(printf '%s\n' $missing_needed $missing_optional | sort -u | tr '\n' ' ')
packages=${packages% }
# shellcheck disable=SC2086  # the package names are words on purpose
$run DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
  $run DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $packages ||
  {
    echo "Installing failed. Install these packages as root, then run make again:"
    echo "  apt-get install $packages"
    exit 1
  }

check_needs "$@"
if [ -n "$missing_needed" ]; then
  echo "Still missing after installing:$missing_text"
  exit 1
fi
exit 0

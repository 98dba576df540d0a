#!/bin/sh
# tools/ensure-packages.sh on made-up machines: a PATH of stand-ins for id,
# apt-get and sudo, and needs that exist only when the stand-in apt-get has
# "installed" their package. Each case says who runs it, which tools the
# machine has, and what must come of it.
#   ensure_packages_test.sh SCRIPT
script=$1
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
status=0

# The few real tools the script and the stand-ins use, and nothing else.
mkdir "$work/base"
for tool in sh tr sort env touch chmod cat; do
  ln -s "$(command -v $tool)" "$work/base/$tool"
done

# Sets up a machine: $1 the user id, $2 the stand-ins it has (apt, sudo).
machine() {
  rm -rf "$work/bin" "$work/installed" "$work/log"
  mkdir "$work/bin" "$work/installed"
  : >"$work/log"
  printf '#!/bin/sh\necho %s\n' "$1" >"$work/bin/id"
  for tool in $2; do
    case $tool in
      apt)
        # Installing package P makes the command P-tool exist, except for
        # the package "empty-pkg".
        cat >"$work/bin/apt-get" <<EOF
#!/bin/sh
echo "apt-get \$*" >>"$work/log"
[ "\$1" = install ] || exit 0
for p in "\$@"; do
  case \$p in
    -*|install|empty-pkg) ;;
    *) touch "$work/installed/\$p-tool" && chmod +x "$work/installed/\$p-tool" ;;
  esac
done
EOF
        ;;
      sudo) printf '#!/bin/sh\necho "sudo" >>"%s"\nexec env "$@"\n' "$work/log" >"$work/bin/sudo" ;;
    esac
  done
  chmod +x "$work"/bin/*
}

# Runs the script with needs $3...; $1 the exit code wanted, $2 a text its
# output must hold ("" for no output at all).
expect() {
  code=$1
  text=$2
  shift 2
  PATH="$work/bin:$work/installed:$work/base" sh "$script" "$@" >"$work/out" 2>&1
  got=$?
  failed=$status
  status=0
  if [ $got -ne "$code" ]; then
    echo "FAIL ($case): exit $got, not $code"
    status=1
  elif [ -z "$text" ] && [ -s "$work/out" ]; then
    echo "FAIL ($case): said something though nothing was missing"
    status=1
  elif [ -n "$text" ] && ! grep -qF -- "$text" "$work/out"; then
    echo "FAIL ($case): no \"$text\" in what it said"
    status=1
  fi
  [ $status -eq 0 ] || { cat "$work/out"; cat "$work/log"; }
  [ $failed -eq 0 ] || status=1
}
logged() {
  grep -qF -- "$1" "$work/log" || { echo "FAIL ($case): apt-get was not run as \"$1\""; status=1; }
}
not_logged() {
  [ -s "$work/log" ] && { echo "FAIL ($case): ran $(cat "$work/log")"; status=1; }
  return 0
}

touch "$work/present-file"
have="cmd:sh=shell file:$work/present-*=a-pkg"

case="all there, no apt at all"
machine 1000 ""
expect 0 "" $have
not_logged

case="missing, as root"
machine 0 "apt"
expect 0 "the command one-tool (Debian package one)" $have cmd:one-tool=one ?cmd:two-tool=two
logged "apt-get update"
logged "install -y -qq --no-install-recommends one two"

case="missing, through sudo"
machine 1000 "apt sudo"
expect 0 "Installing" cmd:one-tool=one
logged "sudo"
logged "install -y -qq --no-install-recommends one"

case="missing, no sudo"
machine 1000 "apt"
expect 1 "apt-get install one" $have cmd:one-tool=one
not_logged

case="missing, no apt"
machine 0 ""
expect 1 "a file $work/none-*" "file:$work/none-*=none" cmd:one-tool=one
not_logged

case="only a test's need missing, no way to install it"
machine 1000 "apt"
expect 0 "" $have ?cmd:two-tool=two
not_logged

case="installed, still missing"
machine 0 "apt"
expect 1 "Still missing" cmd:empty-tool=empty-pkg

case="a need without its package"
machine 0 "apt"
expect 2 "names no package" cmd:cmake

[ $status -eq 0 ] && echo "ensure-packages: every case as expected"
exit $status

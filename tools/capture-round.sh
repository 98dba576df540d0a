#!/bin/sh
# Prints the screen of a real round as text, for the README's picture: the
# built game runs in a tmux pane of 80x25 in a folder of its own, signs in a
# new member, types the start of the first line with one miss, and the top
# left 41x16 of the pane (all the game draws) is captured.
#
#   sh tools/capture-round.sh [BINARY]     (prints it; paste it into the README)
binary=$(realpath "${1:-build/velox}") || exit 1
command -v tmux >/dev/null 2>&1 || { echo "capture-round: needs tmux" >&2; exit 1; }
work=$(mktemp -d) || exit 1
socket="$work/tmux"
trap 'tmux -S "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT

screen() { tmux -S "$socket" capture-pane -p -t velox; }
wait_for() {
  tries=0
  until screen | LC_ALL=C.UTF-8 grep -q "$1"; do
    tries=$((tries + 1))
    [ $tries -gt 200 ] && { echo "capture-round: no \"$1\" on the screen" >&2; exit 1; }
    sleep 0.05
  done
}

cd "$work" || exit 1
tmux -S "$socket" -f /dev/null new-session -d -s velox -x 80 -y 25 \
  "env TERM=tmux-256color LANG=C.UTF-8 '$binary' ann -s; sleep 5"
wait_for "▄"  # the mark under the first character: the round has begun
line=$(screen | sed -n 9p)
# The first eleven characters typed, the fourth one wrong.
typed=$(printf '%s' "$line" | cut -c1-3)
tmux -S "$socket" send-keys -t velox -l "${typed}#"
rest=$(printf '%s' "$line" | cut -c4-11)
printf '%s' "$rest" | fold -w 1 | while IFS= read -r character; do
  tmux -S "$socket" send-keys -t velox -l "${character:- }"
  sleep 0.15
done
sleep 0.4
screen | head -n 16 | LC_ALL=C.UTF-8 sed -E 's/^(.{0,41}).*/\1/; s/ *$//'
tmux -S "$socket" send-keys -t velox Escape

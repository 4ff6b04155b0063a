#!/bin/sh
# Answers zirt's start-up dialogs in this tmux pane as a player does: Enter on the About box's OK,
# then Enter on the filled-in Open dialog. Waits for each on the pane's screen (at most 10 s).
# Usage (inside the pane, $TMUX and $TMUX_PANE set): zirt_keys.sh LOG
set -u
log=$1
wait_for() {
  n=0
  while [ $n -lt 1000 ]; do
    if tmux capture-pane -p -t "$TMUX_PANE" 2>/dev/null | grep -qF -- "$1"; then return 0; fi
    sleep 0.01; n=$((n + 1))
  done
  echo "no '$1' on the screen" >> "$log"
  return 1
}
wait_for "[> OK <]" && tmux send-keys -t "$TMUX_PANE" Enter &&
  wait_for "Character name:" && tmux send-keys -t "$TMUX_PANE" Enter &&
  echo "answered" >> "$log"

# Sourced by scripts whose tests open windows. start_private_display starts an X server (Xvfb, 2560x1600) on a display
# number the server finds free itself, so test runs of several checkouts never share one (a run that ended would take
# the others' windows with it), waits until it accepts connections, exports DISPLAY and stops the server when the
# calling shell exits (its EXIT trap). It returns non-zero, saying why on stderr, when no server starts.
start_private_display() {
  local number_file pid number
  number_file=$(mktemp) || return 1
  # -displayfd: the server tries display numbers upwards and writes the one it listens on once it accepts clients.
  Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 100); do
    [ -s "$number_file" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  number=$(head -n 1 "$number_file")
  rm -f "$number_file"
  if ! [[ "$number" =~ ^[0-9]+$ ]]; then
    kill "$pid" 2>/dev/null
    echo "no X server started: Xvfb named no free display within 10 s" >&2
    return 1
  fi
  PRIVATE_DISPLAY_PID=$pid
  trap 'kill "$PRIVATE_DISPLAY_PID" 2>/dev/null || true' EXIT
  export DISPLAY=":$number"
}

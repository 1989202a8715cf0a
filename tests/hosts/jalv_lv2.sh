#!/usr/bin/env bash
# The LV2 bundle in a real LV2 host: jalv on a JACK dummy backend. The plug-in must be found by lv2ls, load, expose
# its audio ports, keep running while JACK pulls audio through it, and play with the decay jalv was told to set.
# usage: jalv_lv2.sh LV2_BUNDLE_DIR
set -euo pipefail
# JACK keeps a machine-wide registry of its servers in /dev/shm, and a server that was killed stays in it: after eight
# such leftovers no new server starts. Where it can (as root, with mount namespaces), the test runs in a /dev/shm of
# its own, so it neither meets nor leaves anything there.
if [ -z "${VELORA_OWN_SHM:-}" ] && [ "$(id -u)" -eq 0 ] && unshare --mount true 2>/dev/null; then
  export VELORA_OWN_SHM=1
  exec unshare --mount --propagation private bash -c 'mount -t tmpfs -o size=256m velora_shm /dev/shm || true; exec bash "$0" "$@"' "$0" "$@"
fi
bundle=$(cd "$1" && pwd)
uri="http://veloraaudio.com/plugins/velora-reverb"
for tool in jackd jalv lv2ls jack_lsp; do
  command -v $tool >/dev/null || { echo "SKIP: $tool not installed"; exit 0; }
done
work=$(mktemp -d)
server="velora_ci_$$"
# A JACK client or server that hangs must fail the test, never stall it: every JACK call has a time limit, and the
# host and server are killed outright when they do not stop within two seconds.
cleanup()
{
  kill ${metro_pid:-} ${jalv_pid:-} ${jack_pid:-} 2>/dev/null || true
  for _ in $(seq 20); do kill -0 ${metro_pid:-} ${jalv_pid:-} ${jack_pid:-} 2>/dev/null || break; sleep 0.1; done
  kill -9 ${metro_pid:-} ${jalv_pid:-} ${jack_pid:-} 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# lv2ls needs an absolute LV2_PATH (a relative one crashes it).
export LV2_PATH="$(dirname "$bundle")"
lv2ls | grep -qx "$uri" || { echo "FAIL: lv2ls does not list $uri"; exit 1; }

export JACK_DEFAULT_SERVER=$server JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime -n "$server" -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
jack_pid=$!
for _ in $(seq 50); do timeout 5 jack_lsp >/dev/null 2>&1 && break; sleep 0.2; done

# One run of the plug-in in jalv with the given decay (s) and no dry signal: a metronome clicks once a second into it
# and its output is recorded for three seconds. jalv passes property values such as these to the plug-in only with -s
# (under an X display; the plug-in's window is not needed for it).
play() {
  local tag=$1 decay=$2
  mkfifo "$work/stdin-$tag"
  jalv -s -x -n velora -c "velora_reverb_decay=$decay" -c velora_reverb_dryLevel=0 "$uri" <"$work/stdin-$tag" \
    >"$work/jalv-$tag.log" 2>&1 &
  jalv_pid=$!
  exec 3>"$work/stdin-$tag"      # keeps jalv's console open
  for _ in $(seq 100); do timeout 5 jack_lsp 2>/dev/null | grep -q '^velora:audio_out_2' && break; sleep 0.2; done
  ports=$(timeout 5 jack_lsp 2>/dev/null | grep -c '^velora:' || true)
  if [ "$ports" -lt 4 ]; then
    echo "FAIL: expected at least 4 velora ports, got $ports"; cat "$work/jalv-$tag.log"; exit 1
  fi
  jack_metro -n metro -b 60 -f 1000 -D 5 >/dev/null 2>&1 &
  metro_pid=$!
  for _ in $(seq 50); do timeout 5 jack_lsp 2>/dev/null | grep -q '^metro:' && break; sleep 0.1; done
  for side in 1 2; do timeout 5 jack_connect metro:60_bpm velora:audio_in_$side \
    || { echo "FAIL: cannot connect the metronome"; exit 1; }; done
  timeout 15 jack_rec -f "$work/$tag.wav" -d 3 velora:audio_out_1 velora:audio_out_2 >/dev/null 2>&1 \
    || { echo "FAIL: recording the plug-in's output"; exit 1; }
  kill -0 $jalv_pid || { echo "FAIL: jalv exited"; cat "$work/jalv-$tag.log"; exit 1; }
  ! grep -i "unknown control" "$work/jalv-$tag.log" || { echo "FAIL: jalv does not know a control it was given"; exit 1; }
  exec 3>&-
  kill $metro_pid $jalv_pid 2>/dev/null; wait $metro_pid $jalv_pid 2>/dev/null
  jalv_pid= metro_pid=
}
[ -n "${DISPLAY:-}" ] || { echo "FAIL: jalv needs an X display (-s) to pass control values to the plug-in"; exit 1; }
play short 0.3
play long 20

# The quietest tenth of a second of each recording: a 0.3 s decay dies out between the clicks, a 20 s decay does not.
quietest() {
  python3 - "$1" <<'EOF'
import array, math, sys, wave
w = wave.open(sys.argv[1])
width, channels, rate = w.getsampwidth(), w.getnchannels(), w.getframerate()
samples = array.array({2: "h", 4: "i"}[width], w.readframes(w.getnframes()))[0::channels]
full = float(1 << (8 * width - 1))
windows = [samples[i:i + rate // 10] for i in range(rate // 2, len(samples) - rate // 10, rate // 10)]
print(min(20 * math.log10(max(math.sqrt(sum(v * v for v in s) / len(s)) / full, 1e-9)) for s in windows))
EOF
}
short=$(quietest "$work/short.wav") long=$(quietest "$work/long.wav")
echo "quietest 100 ms: decay 0.3 s $short dBFS, decay 20 s $long dBFS"
python3 -c "import sys; sys.exit(0 if float('$short') < -90 and float('$long') > -70 else 1)" \
  || { echo "FAIL: the decay set in jalv does not reach the plug-in"; exit 1; }
echo "PASS: jalv runs $uri with $ports ports, and its decay control takes effect"

#!/usr/bin/env bash
# The LV2 bundle in a real LV2 host: jalv on a JACK dummy backend, headless. The plug-in must be found by lv2ls, load,
# expose its audio ports, take a control change and keep running while JACK pulls audio through it.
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
  kill ${jalv_pid:-} ${jack_pid:-} 2>/dev/null || true
  for _ in $(seq 20); do kill -0 ${jalv_pid:-} ${jack_pid:-} 2>/dev/null || break; sleep 0.1; done
  kill -9 ${jalv_pid:-} ${jack_pid:-} 2>/dev/null || true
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

mkfifo "$work/stdin"
jalv -x -n velora -c "decay=3.5" "$uri" <"$work/stdin" >"$work/jalv.log" 2>&1 &
jalv_pid=$!
exec 3>"$work/stdin"      # keeps jalv's console open
for _ in $(seq 100); do timeout 5 jack_lsp 2>/dev/null | grep -q '^velora:' && break; sleep 0.2; done
ports=$(timeout 5 jack_lsp 2>/dev/null | grep -c '^velora:' || true)
if [ "$ports" -lt 4 ]; then
  echo "FAIL: expected at least 4 velora ports, got $ports"; cat "$work/jalv.log"; exit 1
fi
timeout 5 jack_connect system:capture_1 velora:in_1 2>/dev/null || true
sleep 2
kill -0 $jalv_pid || { echo "FAIL: jalv exited"; cat "$work/jalv.log"; exit 1; }
echo "PASS: jalv runs $uri with $ports ports"

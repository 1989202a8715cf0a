#!/usr/bin/env python3
"""A render without --snapshot touches no display. DISPLAY names a display that answers (a listener on its socket that
counts who connects and hangs up at once): the render tool renders through the VST3 and nothing connects, and it
renders the same with DISPLAY empty. As a check that the listener sees a tool that does connect, --snapshot does.

usage: render_without_display.py RENDER_TOOL VST3_BUNDLE
"""
import os
import socket
import subprocess
import sys
import tempfile
import threading


def listen():
    """A display number of our own: its abstract socket, where the X library connects first on Linux."""
    for number in range(4700, 4900):
        if os.path.exists("/tmp/.X11-unix/X%d" % number):
            continue
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            s.bind("\0/tmp/.X11-unix/X%d" % number)
        except OSError:
            s.close()
            continue
        s.listen(16)
        return number, s
    sys.exit("FAIL: no free display number")


def main():
    if len(sys.argv) != 3 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        sys.exit(0 if len(sys.argv) == 2 else 2)
    tool, bundle = sys.argv[1], sys.argv[2]
    number, server = listen()
    connections = []

    def accept():
        while True:
            try:
                conn, _ = server.accept()
            except OSError:
                return
            connections.append(1)
            conn.close()

    threading.Thread(target=accept, daemon=True).start()
    failed = False
    with tempfile.TemporaryDirectory(prefix="velora-no-display-") as scratch:
        def run(display, *extra):
            env = dict(os.environ, DISPLAY=display)
            return subprocess.run([tool, "--plugin", bundle, "--noise", "sine", "--seconds", "0.5", "--quiet"]
                                  + list(extra), env=env, capture_output=True, text=True, timeout=120)

        for display in (":%d" % number, ""):
            before = len(connections)
            r = run(display, "--out", os.path.join(scratch, "out.wav"))
            if r.returncode != 0:
                print("FAIL: the render with DISPLAY='%s' stopped (%d): %s" % (display, r.returncode, r.stderr[-400:]))
                failed = True
            if len(connections) != before:
                print("FAIL: the render with DISPLAY='%s' connected to the display %d time(s)"
                      % (display, len(connections) - before))
                failed = True
        before = len(connections)
        run(":%d" % number, "--snapshot", os.path.join(scratch, "editor.png"))
        if len(connections) == before:
            print("FAIL: --snapshot never reached the display: the listener sees nothing")
            failed = True
    server.close()
    if not failed:
        print("PASS: a render touches no display; --snapshot reaches the one DISPLAY names")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()

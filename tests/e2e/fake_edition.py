#!/usr/bin/env python3
"""A deliberately broken edition: takes the caller's command line and breaks
the caller protocol the way FAKE_CALLER names."""

import os
import signal
import socket
import sys
import time

handle, message, wparam = sys.argv[1].split(",")[:3]
mode = os.environ["FAKE_CALLER"]
window = os.path.join(os.environ["STMTLINK_WINDOWS"], handle)
sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)


def send(text):
    sock.sendto(text.encode("ascii"), window)


post = f"post {message} {wparam} 0"
calls = {
    "two-posts": ["enable 0", "foreground", "enable 1", post, "enable 1", post],
    "never-enables": ["enable 0", "foreground", post],
    "wrong-message": ["enable 0", "foreground", "enable 1", f"post {int(message) + 1} {wparam} 0",
                      "enable 1"],
    "no-post": ["enable 0", "foreground", "enable 1", "enable 1"],
    "enabled-midway": ["enable 0", "enable 1", "enable 0", "foreground", "enable 1", post,
                       "enable 1"],
    "killed": ["enable 0"],
    "hangs": ["enable 0"],
}[mode]
for call in calls:
    send(call)
if mode == "killed":
    os.kill(os.getpid(), signal.SIGKILL)
if mode == "hangs":
    time.sleep(120)
sys.exit(0)

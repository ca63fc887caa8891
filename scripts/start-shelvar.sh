#!/usr/bin/env bash
# Starts Shelvar on the desktop; where there is no display it starts it inside
# a virtual X server (Xvfb), so that it can still be driven and photographed.
set -euo pipefail
program="$1"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$program"
fi
echo "No display found: starting Shelvar under Xvfb (xvfb-run). Use DISPLAY=:N to show it elsewhere."
exec xvfb-run -a -s "-screen 0 1600x1000x24" "$program"

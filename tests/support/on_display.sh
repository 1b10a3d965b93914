#!/bin/sh
# Runs a test on the X display it was given, or on a virtual one (Xvfb) when there is none.
# The screen is larger than the window sizes the tests use (up to 1600x1000).
if [ -n "${DISPLAY:-}" ]; then
  exec "$@"
fi
exec xvfb-run -a -s "-screen 0 1920x1200x24" "$@"

#!/bin/sh
# One case of the program's command line, run without a display:
#   command_line_test.sh <program> <expected exit: zero|nonzero> <expected output line> [arguments...]
# Passes when the exit status and the first line of stdout and stderr together match.
program=$1
expected_status=$2
expected_line=$3
shift 3
output=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" "$@" 2>&1)
status=$?
first_line=$(printf '%s\n' "$output" | head -n 1)
if [ "$expected_status" = zero ] && [ "$status" -ne 0 ]; then
  echo "exit status $status, expected 0"; exit 1
fi
if [ "$expected_status" = nonzero ] && [ "$status" -eq 0 ]; then
  echo "exit status 0, expected another"; exit 1
fi
if [ "$first_line" != "$expected_line" ]; then
  echo "first line: $first_line"; echo "expected:   $expected_line"; exit 1
fi

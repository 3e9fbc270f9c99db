# Sourced by 55-windows: dovrel.exe itself started under Wine, which has no
# WebView2 runtime. Each check adds to passed_total or failed_total. The
# program's messages go into a file (DOVREL_MESSAGE_LOG) instead of a box.

# usage: check NAME COMMAND...
check() {
  local name=$1
  shift
  if "$@"; then
    echo "[55-windows] ok: $name"
    passed_total=$((passed_total + 1))
  else
    echo "[55-windows] FAILED: $name"
    failed_test "windows program: $name"
    failed_total=$((failed_total + 1))
  fi
}

# The Windows form of a Linux path (Wine's drive Z: is the root).
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# usage: expect_message PROGRAM EXPECTED_EXIT EXPECTED_TEXT
# Starts the program with a fresh message file and compares its exit status and
# its one message.
expect_message() {
  local program=$1 want_exit=$2 want_text=$3 messages status
  messages=$(mktemp)
  DOVREL_MESSAGE_LOG=$(windows_path "$messages") timeout 120 "$wine" "$program" >/dev/null 2>&1
  status=$?
  local text
  text=$(tr -d '\r' <"$messages")
  rm -f "$messages"
  if [ "$status" != "$want_exit" ] || [ "$text" != "$want_text" ]; then
    echo "  exit $status (wanted $want_exit), message: $text"
    return 1
  fi
}

run_program_checks() {
  local folder=$1 scratch
  scratch=$(mktemp -d)
  # Microsoft's real loader, beside the program, finds no runtime under Wine.
  check "without the WebView2 runtime the program says so and ends" \
    expect_message "$folder/dovrel.exe" 1 \
    "Dovrel needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer. Install it from https://developer.microsoft.com/microsoft-edge/webview2/ and start Dovrel again."
  # A program without its loader (or one started from elsewhere) never searches for one.
  cp "$folder/dovrel.exe" "$scratch/"
  check "without WebView2Loader.dll beside it the program says so and ends" \
    expect_message "$scratch/dovrel.exe" 1 \
    "Dovrel cannot start: its file WebView2Loader.dll is missing or damaged. Install Dovrel again."
  rm -rf "$scratch"
}

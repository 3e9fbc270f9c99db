# Sourced by 55-windows after windows_program.sh (whose check and
# expect_message it uses): the installer made by makensis, installed
# silently for this user, the installed program started, and the uninstaller
# run silently, all under Wine.

# usage: wait_until_gone PATH
# The uninstaller copies itself aside and returns at once; its copy removes
# the files a moment later.
wait_until_gone() {
  for _ in $(seq 300); do
    [ -e "$1" ] || return 0
    sleep 0.1
  done
  echo "  still there: $1"
  return 1
}

installed_as_expected() {
  local folder=$1 menu=$2 missing=0 file
  for file in dovrel.exe WebView2Loader.dll libsodium.dll uninstall.exe \
    licences/WebView2-LICENSE.txt licences/WebView2-NOTICE.txt licences/libsodium-LICENSE.txt; do
    [ -f "$folder/$file" ] || { echo "  missing: $file"; missing=1; }
  done
  [ -f "$menu/Dovrel.lnk" ] || { echo "  missing: the Start-menu entry"; missing=1; }
  local entry
  entry=$("$wine" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Dovrel' \
    /v QuietUninstallString 2>/dev/null | tr -d '\r')
  [[ "$entry" == *'\uninstall.exe" /S'* ]] || { echo "  no uninstall entry: $entry"; missing=1; }
  return "$missing"
}

uninstalled() {
  local folder=$1 menu=$2
  wait_until_gone "$folder" && wait_until_gone "$menu/Dovrel.lnk" &&
    ! "$wine" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Dovrel' \
      >/dev/null 2>&1
}

# usage: run_installer_checks INSTALLER.exe
run_installer_checks() {
  local installer=$1 user profile folder menu
  user=$(id -un)
  profile="$WINEPREFIX/drive_c/users/$user"
  folder="$profile/AppData/Local/Programs/Dovrel"
  menu="$profile/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
  check "the installer installs silently for this user, without administrator rights" \
    timeout 120 "$wine" "$installer" /S
  check "the program, its DLLs, the licences, a Start-menu entry and an uninstaller are in place" \
    installed_as_expected "$folder" "$menu"
  # The installed program finds its own loader, which finds no runtime.
  check "the installed program starts" \
    expect_message "$folder/dovrel.exe" 1 \
    "Dovrel needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer. Install it from https://developer.microsoft.com/microsoft-edge/webview2/ and start Dovrel again."
  # What an update leaves until the next start goes too.
  : >"$folder/dovrel.exe.replaced"
  check "the uninstaller removes everything silently" \
    timeout 120 "$wine" "$folder/uninstall.exe" /S
  check "nothing of the program is left" uninstalled "$folder" "$menu"
}

; The per-user Windows installer of Dovrel, made with makensis (Debian's
; nsis) by the dovrel_installer target (host/windows/installer.cmake):
;   makensis -DVERSION=0.1.0 -DPROGRAM=<folder of dovrel.exe and its DLLs>
;            -DLICENCES=<folder of licence files> -DOUTFILE=<installer.exe> dovrel.nsi
; It installs into the user's own programs folder without asking for
; administrator rights, adds a Start-menu entry and an uninstaller, and says
; how to get the WebView2 runtime when it is missing. /S installs and
; uninstalls silently. The journal and the settings are the user's and stay.
; A 64-bit installer for a 64-bit program (and one Wine's 64-bit loader runs).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "MUI2.nsh"
!include "LogicLib.nsh"

!define NAME "Dovrel"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Dovrel"
; The WebView2 runtime's client key, per machine (32-bit view) or per user.
!define WEBVIEW2_CLIENT "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"

Name "${NAME}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Dovrel"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${NAME}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${NAME} installer"
VIAddVersionKey "LegalCopyright" "The Dovrel maintainers"

!define MUI_FINISHPAGE_RUN "$INSTDIR\dovrel.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Sets $0 to the installed WebView2 runtime's version, or to "" when there is
; none ("0.0.0.0" is what an uninstalled runtime leaves behind).
!macro FindWebView2Runtime
  SetRegView 32
  ReadRegStr $0 HKLM "SOFTWARE\${WEBVIEW2_CLIENT}" "pv"
  SetRegView 64
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ReadRegStr $0 HKCU "Software\${WEBVIEW2_CLIENT}" "pv"
  ${EndIf}
  ${If} $0 == "0.0.0.0"
    StrCpy $0 ""
  ${EndIf}
!macroend

Section "Dovrel"
  SetOutPath "$INSTDIR"
  File "${PROGRAM}\dovrel.exe"
  File "${PROGRAM}\WebView2Loader.dll"
  File "${PROGRAM}\libsodium.dll"
  SetOutPath "$INSTDIR\licences"
  File /r "${LICENCES}\*"
  SetOutPath "$INSTDIR"

  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Dovrel.lnk" "$INSTDIR\dovrel.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The Dovrel maintainers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\dovrel.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1

  !insertmacro FindWebView2Runtime
  ${If} $0 == ""
    MessageBox MB_OK|MB_ICONINFORMATION "Dovrel needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer. Install it from https://developer.microsoft.com/microsoft-edge/webview2/ and start Dovrel again." /SD IDOK
  ${EndIf}
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\Dovrel.lnk"
  Delete "$INSTDIR\dovrel.exe"
  ; What an update leaves until the next start: the program set aside and an
  ; unfinished copy.
  Delete "$INSTDIR\dovrel.exe.replaced*"
  Delete "$INSTDIR\.dovrel.exe.update-*"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\libsodium.dll"
  RMDir /r "$INSTDIR\licences"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

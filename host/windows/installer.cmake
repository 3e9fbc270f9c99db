# The per-user installer, host/packaging/windows/dovrel.nsi, made with
# Debian's makensis: dovrel.exe, WebView2Loader.dll and libsodium.dll, and
# the licences of what it ships from others. scripts/release makes it beside
# the .deb; the suite installs, starts and uninstalls it under Wine.
find_program(DOVREL_MAKENSIS makensis NO_CMAKE_FIND_ROOT_PATH)
if(NOT DOVREL_MAKENSIS)
  message(WARNING "makensis (Debian's nsis) is missing: the Windows installer is not built.")
  return()
endif()

set(DOVREL_INSTALLER_NAME "dovrel-${PROJECT_VERSION}-windows-x86_64-setup.exe")
set(stage "${CMAKE_CURRENT_BINARY_DIR}/installer-stage")
set(script "${CMAKE_CURRENT_SOURCE_DIR}/../packaging/windows/dovrel.nsi")
add_custom_command(
  OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/${DOVREL_INSTALLER_NAME}"
  COMMAND "${CMAKE_COMMAND}" -E rm -rf "${stage}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${stage}/program" "${stage}/licences"
  COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:dovrel>" "${DOVREL_WEBVIEW2_LOADER}"
          "${DOVREL_LIBSODIUM_DLL}" "${stage}/program/"
  COMMAND "${CMAKE_COMMAND}" -E copy "${DOVREL_WEBVIEW2_SDK}/LICENSE.txt"
          "${stage}/licences/WebView2-LICENSE.txt"
  COMMAND "${CMAKE_COMMAND}" -E copy "${DOVREL_WEBVIEW2_SDK}/NOTICE.txt"
          "${stage}/licences/WebView2-NOTICE.txt"
  COMMAND "${CMAKE_COMMAND}" -E copy "${DOVREL_LIBSODIUM_PACKAGE}/LICENSE"
          "${stage}/licences/libsodium-LICENSE.txt"
  COMMAND "${DOVREL_MAKENSIS}" -V2 -DVERSION=${PROJECT_VERSION} "-DPROGRAM=${stage}/program"
          "-DLICENCES=${stage}/licences" "-DOUTFILE=${CMAKE_CURRENT_BINARY_DIR}/${DOVREL_INSTALLER_NAME}"
          "${script}"
  DEPENDS dovrel "${script}"
  COMMENT "Making the Windows installer (makensis)"
  VERBATIM)
add_custom_target(dovrel_installer DEPENDS "${CMAKE_CURRENT_BINARY_DIR}/${DOVREL_INSTALLER_NAME}")

# The update service. libsodium comes as the NuGet package's DLL, loaded at
# run time from the program's folder (sodium_library_windows.cpp); its
# declarations are libsodium's own headers from Debian's libsodium-dev, seen
# through a folder of their own like nlohmann-json's.
find_path(DOVREL_SODIUM_HEADERS sodium.h PATHS /usr/include
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(DOVREL_SODIUM_INCLUDE "${CMAKE_CURRENT_BINARY_DIR}/sodium-include")
file(MAKE_DIRECTORY "${DOVREL_SODIUM_INCLUDE}")
file(CREATE_LINK "${DOVREL_SODIUM_HEADERS}/sodium.h" "${DOVREL_SODIUM_INCLUDE}/sodium.h" SYMBOLIC)
file(CREATE_LINK "${DOVREL_SODIUM_HEADERS}/sodium" "${DOVREL_SODIUM_INCLUDE}/sodium" SYMBOLIC)

set(DOVREL_UPDATE "${CMAKE_CURRENT_SOURCE_DIR}/../update")
set(DOVREL_UPDATE_ENDPOINT "https://updates.dovrel.app/updates/latest.json"
    CACHE STRING "Address of the signed release manifest (HTTPS only)")
set(DOVREL_UPDATE_PUBLIC_KEY_FILE "${DOVREL_UPDATE}/release-key.pub"
    CACHE FILEPATH "The minisign public-key file that signs releases")
set(DOVREL_UPDATE_PLATFORM "windows-x86_64")
set(DOVREL_UPDATE_CA_BUNDLE "")
set(DOVREL_UPDATE_TEST_OVERRIDES_VALUE false)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${DOVREL_UPDATE_PUBLIC_KEY_FILE}")
execute_process(COMMAND base64 -w0 "${DOVREL_UPDATE_PUBLIC_KEY_FILE}"
                OUTPUT_VARIABLE DOVREL_UPDATE_PUBLIC_KEY_BASE64 RESULT_VARIABLE key_result)
if(NOT key_result EQUAL 0)
  message(FATAL_ERROR "Cannot read the release public key ${DOVREL_UPDATE_PUBLIC_KEY_FILE}")
endif()
configure_file("${DOVREL_UPDATE}/update_config.h.in"
               "${CMAKE_CURRENT_BINARY_DIR}/update-generated/update_config.h" @ONLY)

add_library(dovrel_windows_update STATIC
  "${DOVREL_UPDATE}/semver.cpp"
  "${DOVREL_UPDATE}/release_manifest.cpp"
  "${DOVREL_UPDATE}/minisign.cpp"
  "${DOVREL_UPDATE}/sodium_library_windows.cpp"
  "${DOVREL_UPDATE}/https_fetch_winhttp.cpp"
  "${DOVREL_UPDATE}/private_file_windows.cpp"
  "${DOVREL_UPDATE}/self_replace_windows.cpp"
  "${DOVREL_UPDATE}/relaunch.cpp"
  "${DOVREL_UPDATE}/program_start_windows.cpp"
  "${DOVREL_UPDATE}/update_service.cpp"
  "${DOVREL_UPDATE}/update_worker.cpp"
  "${DOVREL_UPDATE}/update_settings.cpp")
target_include_directories(dovrel_windows_update
  PUBLIC "${DOVREL_UPDATE}"
  PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/update-generated")
target_include_directories(dovrel_windows_update SYSTEM PRIVATE "${DOVREL_SODIUM_INCLUDE}")
target_compile_definitions(dovrel_windows_update PRIVATE SODIUM_STATIC)
target_link_libraries(dovrel_windows_update PUBLIC dovrel_windows_services winhttp bcrypt)

# Which addresses the transfers may use: the program's rule (HTTPS only),
# and the tests' (plain HTTP to 127.0.0.1 as well, since Wine's WinHTTP
# cannot be made to trust a test certificate authority). Whatever links the
# update service links one of the two.
add_library(dovrel_windows_update_rules STATIC "${DOVREL_UPDATE}/transfer_rules.cpp")
add_library(dovrel_windows_update_rules_for_tests STATIC "${DOVREL_UPDATE}/transfer_rules.cpp")
target_compile_definitions(dovrel_windows_update_rules_for_tests PRIVATE
  DOVREL_UPDATE_PLAIN_LOOPBACK_FOR_TESTS)

# The libsodium.dll beside a program that verifies updates.
function(dovrel_copy_libsodium target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${DOVREL_LIBSODIUM_DLL}"
            "$<TARGET_FILE_DIR:${target}>/libsodium.dll"
    VERBATIM)
endfunction()

foreach(label old new)
  add_executable(update_fake_app_${label} "${DOVREL_UPDATE}/tests/fake_app.cpp")
  target_compile_definitions(update_fake_app_${label} PRIVATE DOVREL_FAKE_APP_LABEL="${label}")
endforeach()

add_executable(signature_library_probe "${DOVREL_UPDATE}/tests/signature_library_probe.cpp")
target_link_libraries(signature_library_probe PRIVATE dovrel_windows_update dovrel_windows_update_rules)

add_executable(dovrel_windows_update_tests "${DOVREL_UPDATE}/tests/windows_update_test.cpp")
target_link_libraries(dovrel_windows_update_tests PRIVATE
  dovrel_windows_update dovrel_windows_update_rules_for_tests GTest::gtest_main)
add_dependencies(dovrel_windows_update_tests record_arguments update_fake_app_old update_fake_app_new
  signature_library_probe)
dovrel_copy_libsodium(dovrel_windows_update_tests)

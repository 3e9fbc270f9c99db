# The bridge contract (bridge/contract.json) compiled into the host: a header
# that holds the file's text, so that the host registers its commands with
# the argument rules the page also reads. Re-read whenever the file changes.
#
# dovrel_bridge_contract_header(<target>) puts the header
# "bridge_contract_json.h" on the target's include path.
set(DOVREL_BRIDGE_CONTRACT "${CMAKE_CURRENT_LIST_DIR}/../bridge/contract.json")
get_filename_component(DOVREL_BRIDGE_CONTRACT "${DOVREL_BRIDGE_CONTRACT}" ABSOLUTE)

function(dovrel_bridge_contract_header target)
  set(folder "${CMAKE_BINARY_DIR}/bridge_contract")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${DOVREL_BRIDGE_CONTRACT}")
  file(READ "${DOVREL_BRIDGE_CONTRACT}" contract)
  if(contract MATCHES "\\)contract\"")
    message(FATAL_ERROR "bridge/contract.json must not hold the text )contract\"")
  endif()
  file(CONFIGURE OUTPUT "${folder}/bridge_contract_json.h" CONTENT
"// Made by CMake from bridge/contract.json; edit that file instead.
#pragma once

#include <string_view>

namespace dovrel {

inline constexpr std::string_view kBridgeContractJson = R\"contract(@contract@)contract\";

}  // namespace dovrel
" @ONLY)
  target_include_directories(${target} PUBLIC "${folder}")
endfunction()

# The names in the contract, for the bridge fuzzer's dictionary: every command
# and every argument name, each once, as dictionary lines.
function(dovrel_bridge_contract_names out_variable)
  file(READ "${DOVREL_BRIDGE_CONTRACT}" contract)
  string(JSON commands GET "${contract}" commands)
  string(JSON count LENGTH "${commands}")
  set(names "")
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    string(JSON command MEMBER "${commands}" ${index})
    list(APPEND names "${command}")
    string(JSON arguments GET "${commands}" "${command}" arguments)
    string(JSON argument_count LENGTH "${arguments}")
    if(argument_count GREATER 0)
      math(EXPR last_argument "${argument_count} - 1")
      foreach(argument_index RANGE ${last_argument})
        string(JSON argument MEMBER "${arguments}" ${argument_index})
        list(APPEND names "${argument}")
      endforeach()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(lines "")
  foreach(name IN LISTS names)
    string(APPEND lines "\"${name}\"\n")
  endforeach()
  set(${out_variable} "${lines}" PARENT_SCOPE)
endfunction()

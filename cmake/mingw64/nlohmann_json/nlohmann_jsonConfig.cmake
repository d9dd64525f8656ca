# nlohmann/json for the cross build: the header-only library of the host's package, seen through a directory
# that holds nothing else, so that the host's /usr/include never reaches the cross compiler.
set(_tarvelo_json_include ${CMAKE_BINARY_DIR}/_deps/nlohmann_json/include)
if(NOT EXISTS ${_tarvelo_json_include}/nlohmann/json.hpp)
  if(NOT EXISTS /usr/include/nlohmann/json.hpp)
    message(FATAL_ERROR "nlohmann/json.hpp not found: install nlohmann-json3-dev")
  endif()
  file(MAKE_DIRECTORY ${_tarvelo_json_include})
  file(CREATE_LINK /usr/include/nlohmann ${_tarvelo_json_include}/nlohmann SYMBOLIC)
endif()
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${_tarvelo_json_include})
endif()

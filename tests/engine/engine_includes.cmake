# cmake -DENGINE_DIR=<folder> -DSOURCE_DIR=<source tree> -P engine_includes.cmake
# The engine depends on nothing of the project around it: every include in its sources names a header beside
# them ("name.h") or a header from outside the project (<name>). A header of the framework, the formats, the
# drawing layer, the plug-in class or the editor fails the check with the file and the header it names.
cmake_minimum_required(VERSION 3.25)

file(GLOB_RECURSE project_headers
  ${SOURCE_DIR}/framework/*.h ${SOURCE_DIR}/plugin/*.h ${SOURCE_DIR}/editor/*.h ${SOURCE_DIR}/entry/*.h
  ${SOURCE_DIR}/tools/*.h)
set(project_names)
foreach(header ${project_headers})
  get_filename_component(name ${header} NAME)
  list(APPEND project_names ${name})
endforeach()

file(GLOB sources ${ENGINE_DIR}/*.h ${ENGINE_DIR}/*.cpp)
if(NOT sources)
  message(FATAL_ERROR "no engine sources in ${ENGINE_DIR}")
endif()
set(violations)
foreach(source ${sources})
  get_filename_component(file ${source} NAME)
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    if(line MATCHES "include[ \t]*\"([^\"]+)\"")
      if(NOT EXISTS ${ENGINE_DIR}/${CMAKE_MATCH_1})
        list(APPEND violations "${file} includes ${CMAKE_MATCH_1}, which is not an engine header")
      endif()
    elseif(line MATCHES "include[ \t]*<([^>]+)>")
      get_filename_component(name ${CMAKE_MATCH_1} NAME)
      if(name IN_LIST project_names)
        list(APPEND violations "${file} includes ${CMAKE_MATCH_1}, a header of the project outside the engine")
      endif()
    endif()
  endforeach()
endforeach()
if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "The engine must see only its own headers and the standard library:\n  ${text}")
endif()

# GoogleTest for the cross build, compiled from Debian's source package (googletest) with the cross compiler,
# as the targets GTest::gtest, GTest::gtest_main, GTest::gmock and GTest::gmock_main.
if(NOT TARGET GTest::gtest)
  set(_tarvelo_gtest_src /usr/src/googletest)
  if(NOT EXISTS ${_tarvelo_gtest_src}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found in ${_tarvelo_gtest_src}: install googletest")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${_tarvelo_gtest_src} ${CMAKE_BINARY_DIR}/_deps/googletest EXCLUDE_FROM_ALL SYSTEM)
  # GoogleTest's own build names the GTest:: aliases.
  foreach(_lib gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${_lib})
      add_library(GTest::${_lib} ALIAS ${_lib})
    endif()
  endforeach()
endif()

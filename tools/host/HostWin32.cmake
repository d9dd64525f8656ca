# tarvelo-host in the Windows build: the Windows part of the module loader and of the file calls, and a WAV-only
# audio file layer (there is no libsndfile for the cross compiler); the rest is the same code as on Linux, with
# poll() over its Windows counterpart (cmake/mingw64/compat). The editor command is Linux only.
add_library(tarvelo_vst3_host STATIC
  RunLoop.cpp
  HostApplication.cpp
  ComponentHandler.cpp
  MemoryStream.cpp
  ParameterChanges.cpp
  HostStrings.cpp
  Module.cpp
  Module_win.cpp
  FactoryDescription.cpp
  PluginInstance.cpp
  Automation.cpp
  Render.cpp
  HostFiles.cpp
  HostFiles_win.cpp
)
target_include_directories(tarvelo_vst3_host PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/framework/vst3)
target_include_directories(tarvelo_vst3_host PUBLIC ${PROJECT_SOURCE_DIR}/cmake/mingw64/compat)

add_library(tarvelo_vst3_host_audio STATIC AudioFile_win.cpp AudioFileWhole.cpp)
target_link_libraries(tarvelo_vst3_host_audio PUBLIC tarvelo_vst3_host)

# wmain (-municode): the arguments as Windows holds them, in UTF-16, not in the ANSI code page.
add_executable(tarvelo-host main.cpp CommandLine_win.cpp)
target_link_libraries(tarvelo-host PRIVATE tarvelo_vst3_host_audio)
target_link_options(tarvelo-host PRIVATE -municode)

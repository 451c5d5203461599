# What a Windows build (cross-compiled with cmake/mingw-w64-x86_64.cmake, by
# scripts/build-windows) does differently from the Linux one.

# One self-contained program: the C and C++ runtimes and the thread library
# linked in, so that it needs no DLL beyond Windows' own.
add_link_options(-static)

# Smaller: no symbol table in what is handed out.
add_link_options($<$<CONFIG:Release,MinSizeRel>:-s>)

# What scripts/build-windows hands out, and where.
set(SHORTSTROKE_WINDOWS_PACKAGE "shortstroke-${PROJECT_VERSION}-windows-x86_64")
set(SHORTSTROKE_DIST_DIR "${PROJECT_BINARY_DIR}/dist" CACHE PATH "Where the zip and the installer go")

# The icon tool runs on the build machine: it comes from a build for it.
set(SHORTSTROKE_HOST_BUILD "" CACHE PATH "A native build of this project, for its icon tool and Wine test driver")
if(NOT EXISTS "${SHORTSTROKE_HOST_BUILD}/tools/icons/icon_tool")
  message(FATAL_ERROR "SHORTSTROKE_HOST_BUILD must name a native build with tools/icons/icon_tool built "
                      "(scripts/build-windows makes one)")
endif()
add_executable(icon_tool IMPORTED)
set_target_properties(icon_tool PROPERTIES IMPORTED_LOCATION "${SHORTSTROKE_HOST_BUILD}/tools/icons/icon_tool")

# The program's icon (every committed size Windows uses), version
# information and manifest, as resources of `target`.
set(SHORTSTROKE_WINDOWS_ICO "${PROJECT_BINARY_DIR}/shortstroke.ico")
function(shortstroke_windows_resources target)
  set(ico "${SHORTSTROKE_WINDOWS_ICO}")
  set(pngs "")
  foreach(size 16 24 32 48 64 128 256)
    list(APPEND pngs "${PROJECT_SOURCE_DIR}/assets/icons/shortstroke-${size}.png")
  endforeach()
  add_custom_command(OUTPUT "${ico}"
                     COMMAND icon_tool ico "${ico}" ${pngs}
                     DEPENDS ${pngs}
                     COMMENT "Making the Windows icon")
  set(SHORTSTROKE_ICO "${ico}")
  set(SHORTSTROKE_MANIFEST "${PROJECT_SOURCE_DIR}/packaging/windows/shortstroke.manifest")
  configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/shortstroke.rc.in"
                 "${CMAKE_CURRENT_BINARY_DIR}/shortstroke.rc" @ONLY)
  target_sources(${target} PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/shortstroke.rc" "${ico}")
  # windres reads the icon and the manifest, but dependency scanning sees only #include.
  set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/shortstroke.rc" PROPERTIES
                              OBJECT_DEPENDS "${ico};${SHORTSTROKE_MANIFEST}")
endfunction()

if(BUILD_TESTING)
  # Debian ships GoogleTest as sources, to build for any target.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest/googletest "${PROJECT_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
  # Test programs run under Wine in a prefix of this build's own, and list
  # their tests when CTest starts: a build step cannot run them.
  configure_file("${PROJECT_SOURCE_DIR}/tests/windows/wine-run.in" "${PROJECT_BINARY_DIR}/wine-run" @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${PROJECT_BINARY_DIR}/wine-run")
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
endif()

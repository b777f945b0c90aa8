# The program with its window: GTK 3, WebKitGTK 4.1 and the page embedded
# brotli-compressed. Included by the top-level CMakeLists.txt.

pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKITGTK REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(BROTLIENC REQUIRED IMPORTED_TARGET libbrotlienc)
pkg_check_modules(BROTLIDEC REQUIRED IMPORTED_TARGET libbrotlidec)

# The build-time generator of the embedded files.
add_executable(tavelmoor-embed-assets tools/embed_assets.cpp)
target_link_libraries(tavelmoor-embed-assets PRIVATE PkgConfig::BROTLIENC)
set_target_properties(tavelmoor-embed-assets PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

# tavelmoor_embed(OUTPUT FUNCTION ROOT FILE...): a generated source whose
# FUNCTION returns the FILEs (relative to ROOT), compressed.
function(tavelmoor_embed output function root)
  set(files ${ARGN})
  list(TRANSFORM files PREPEND ${root}/ OUTPUT_VARIABLE inputs)
  add_custom_command(OUTPUT ${output}
    COMMAND tavelmoor-embed-assets ${output} ${function} ${root} ${files}
    DEPENDS tavelmoor-embed-assets ${inputs}
    COMMENT "Embedding ${function}"
    VERBATIM)
endfunction()

# The page: ui/dist once the page has been built, else a placeholder page.
# The glob is re-checked at every build, so a page built later (or rebuilt
# with new hashed names) is picked up without a manual reconfigure.
set(TAVELMOOR_UI_DIST ${CMAKE_SOURCE_DIR}/ui/dist CACHE PATH "The built page to embed")
file(GLOB_RECURSE ui_dist_files CONFIGURE_DEPENDS LIST_DIRECTORIES false
  RELATIVE ${TAVELMOOR_UI_DIST} ${TAVELMOOR_UI_DIST}/*)
if(EXISTS ${TAVELMOOR_UI_DIST}/index.html)
  set(TAVELMOOR_PAGE_DIR ${TAVELMOOR_UI_DIST})
  set(TAVELMOOR_PAGE_FILES ${ui_dist_files})
  set(TAVELMOOR_PAGE editor)
else()
  set(TAVELMOOR_PAGE_DIR ${CMAKE_SOURCE_DIR}/cmake/placeholder-page)
  set(TAVELMOOR_PAGE_FILES index.html)
  set(TAVELMOOR_PAGE placeholder)
endif()
message(STATUS "Embedded page: ${TAVELMOOR_PAGE} (${TAVELMOOR_PAGE_DIR})")

set(generated ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${generated})
tavelmoor_embed(${generated}/page_assets.cpp page_assets ${TAVELMOOR_PAGE_DIR} ${TAVELMOOR_PAGE_FILES})
tavelmoor_embed(${generated}/icon_files.cpp icon_files ${CMAKE_SOURCE_DIR}/icons
  32x32.png 128x128.png 128x128@2x.png)

# The window host's stand-ins (one per file) and the icons; each program
# adds its page.
file(GLOB WINDOW_SOURCES CONFIGURE_DEPENDS src/platform/gtk/*.cpp)
add_library(tavelmoor_window STATIC ${WINDOW_SOURCES} ${generated}/icon_files.cpp)
target_link_libraries(tavelmoor_window PUBLIC
  tavelmoor_commands PkgConfig::WEBKITGTK PkgConfig::GTK3 PkgConfig::BROTLIDEC)

add_executable(tavelmoor-video-editor src/main.cpp src/lib.cpp ${generated}/page_assets.cpp)
target_link_libraries(tavelmoor-video-editor PRIVATE tavelmoor_window)
set_target_properties(tavelmoor-video-editor PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(tavelmoor-video-editor sidecars)

# The same program with a page of bridge checks in place of the editor's,
# for the window tests only (it lies beside the sidecars, as the product).
tavelmoor_embed(${generated}/bridge_check_page.cpp page_assets ${CMAKE_SOURCE_DIR}/tests/window/bridge-page
  index.html)
add_executable(tavelmoor-bridge-check src/main.cpp src/lib.cpp ${generated}/bridge_check_page.cpp)
target_link_libraries(tavelmoor-bridge-check PRIVATE tavelmoor_window)
set_target_properties(tavelmoor-bridge-check PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(tavelmoor-bridge-check sidecars)

# Tests of the window layer: its pure parts in-process, then the real
# program: without a display, and under Xvfb with the accessibility bus.
enable_testing()
find_package(GTest REQUIRED)
add_executable(window_parts_test tests/window/window_parts_test.cpp ${generated}/page_assets.cpp)
target_link_libraries(window_parts_test PRIVATE tavelmoor_window GTest::gtest_main)
target_compile_definitions(window_parts_test PRIVATE TAVELMOOR_PAGE_DIR="${TAVELMOOR_PAGE_DIR}")
add_test(NAME window_parts COMMAND window_parts_test)

set(window_test ${CMAKE_SOURCE_DIR}/tests/window_test.py)
add_test(NAME window_start_without_display
  COMMAND env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/python3 ${window_test} no-display
    --program $<TARGET_FILE:tavelmoor-video-editor>)
add_test(NAME window_under_xvfb
  COMMAND /usr/bin/python3 ${window_test} window
    --program $<TARGET_FILE:tavelmoor-video-editor>
    --build-dir ${CMAKE_BINARY_DIR} --page ${TAVELMOOR_PAGE})
add_test(NAME window_bridge_checks
  COMMAND /usr/bin/python3 ${window_test} bridge --program $<TARGET_FILE:tavelmoor-bridge-check>)
add_test(NAME window_web_helpers_cannot_start
  COMMAND /usr/bin/python3 ${window_test} web-helpers --program $<TARGET_FILE:tavelmoor-video-editor>)
set_tests_properties(window_web_helpers_cannot_start PROPERTIES SKIP_RETURN_CODE 77)
set_tests_properties(window_start_without_display window_under_xvfb window_bridge_checks
  window_web_helpers_cannot_start PROPERTIES TIMEOUT 240)

# The Windows build's own dependencies, made on the build machine from
# Debian's packages: SQLite from its source package's amalgamation
# (tools/sqlite-amalgamation.sh) and GoogleTest from the sources that
# libgtest-dev installs. Included before the project's warning options: the
# two are built as their authors intend.
enable_language(C)

set(STMTLINK_SQLITE_AMALGAMATION "" CACHE PATH
    "folder with sqlite3.c and sqlite3.h made by tools/sqlite-amalgamation.sh")
if(NOT EXISTS "${STMTLINK_SQLITE_AMALGAMATION}/sqlite3.c")
  message(FATAL_ERROR "STMTLINK_SQLITE_AMALGAMATION must name the folder of sqlite3.c "
                      "(tools/build-windows.sh makes it)")
endif()
add_library(stmt_sqlite3 STATIC ${STMTLINK_SQLITE_AMALGAMATION}/sqlite3.c)
target_include_directories(stmt_sqlite3 SYSTEM PUBLIC ${STMTLINK_SQLITE_AMALGAMATION})
# The engine stand-in loads no extensions; the default threading mode serves
# its read-ahead worker.
target_compile_definitions(stmt_sqlite3 PRIVATE SQLITE_OMIT_LOAD_EXTENSION SQLITE_THREADSAFE=1)
add_library(SQLite::SQLite3 ALIAS stmt_sqlite3)

set(STMTLINK_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources (libgtest-dev)")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${STMTLINK_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The resources of one edition (birch, cedar or maple) compiled by the cross
# resource compiler into an object file, OUTPUT_VARIABLE set to its path.
# (Not through CMake's RC language: the project's compile options are the
# C++ compiler's.)
function(stmtlink_resources edition output_variable)
  string(TOUPPER ${edition} upper)
  set(rc ${CMAKE_SOURCE_DIR}/res/win32/stmtlink.rc)
  set(object ${CMAKE_CURRENT_BINARY_DIR}/stmtlink-${edition}.res.o)
  add_custom_command(
    OUTPUT ${object}
    COMMAND ${CMAKE_RC_COMPILER} -I${CMAKE_SOURCE_DIR}/res/win32 -DSTMTLINK_RC_${upper}
            -O coff -i ${rc} -o ${object}
    DEPENDS ${rc} ${CMAKE_SOURCE_DIR}/res/icons/${edition}.ico
    COMMENT "Resources of stmtlink-${edition}")
  set(${output_variable} ${object} PARENT_SCOPE)
endfunction()

# A test program runs under Wine, in the prefix tools/test-windows.sh
# prepares, as one test: listing its cases would run it under Wine at build
# time.
function(gtest_discover_tests target)
  add_test(NAME ${target} COMMAND ${CMAKE_SOURCE_DIR}/tools/wine-run.sh $<TARGET_FILE:${target}>)
endfunction()

# Cross build for 32-bit Windows with Debian's MinGW-w64 compilers (the
# posix threads variant, which std::thread needs). The programs link the C++
# runtime and the threads library statically: a program folder needs no DLL
# of the compiler's.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(STMTLINK_MINGW_PREFIX i686-w64-mingw32)

set(CMAKE_C_COMPILER ${STMTLINK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${STMTLINK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${STMTLINK_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${STMTLINK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

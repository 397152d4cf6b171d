# Configures a build for 64-bit Windows with Debian's mingw-w64 cross
# compiler (g++-mingw-w64-x86-64-posix), for tools/windows/check.sh. Qt and
# SDL are found among the host's headers: there are no Windows libraries
# here, so such a build compiles and never links.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# The compiler's own headers and libraries first; packages (Qt's and SDL's
# CMake files) and programs (moc, rcc) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
# The imported targets of find_package() are seen from every folder, so
# that compile-only.cmake can reach them at the end.
set(CMAKE_FIND_PACKAGE_TARGETS_GLOBAL ON)

# Board build: 32-bit ARM hard-float Linux, unit tests run under qemu-arm.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf /usr/lib/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# The test programs run against the armhf multiarch runtime (libc6:armhf, libstdc++6:armhf in
# /lib/arm-linux-gnueabihf). Pointing qemu at the cross toolchain's own sysroot instead mixes its older
# ld.so with the multiarch libc that the armhf library packages pull in, and every threaded program
# crashes at start.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)

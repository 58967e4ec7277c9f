# Cross-compiled builds run their programs (tests, build-time writers, the target's JVM) under
# the emulator that the toolchain file names. The emulator reports a program that a signal
# ended with a line of its own on the program's standard error, which a device never prints
# and which the fatal-error tests, matching a dying program's whole output, would take for the
# program's: a preload built for the host at configure time (emulator_quiet_preload.c) drops
# that line, and the emulator command runs the emulator with it.
include_guard(GLOBAL)

find_program(ZUD_HOST_CC NAMES gcc cc NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(ZUD_EMULATOR_QUIET_SOURCE ${CMAKE_CURRENT_LIST_DIR}/emulator_quiet_preload.c)
set(ZUD_EMULATOR_QUIET ${PROJECT_BINARY_DIR}/emulator/libzud_emulator_quiet.so)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZUD_EMULATOR_QUIET_SOURCE})
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/emulator)
execute_process(
  COMMAND ${ZUD_HOST_CC} -shared -fPIC -O2 -U_FORTIFY_SOURCE -Wall -Wextra -Werror
          -o ${ZUD_EMULATOR_QUIET} ${ZUD_EMULATOR_QUIET_SOURCE}
  RESULT_VARIABLE quiet_result)
if(NOT quiet_result EQUAL 0)
  message(FATAL_ERROR "building ${ZUD_EMULATOR_QUIET} failed")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR env LD_PRELOAD=${ZUD_EMULATOR_QUIET}
    ${CMAKE_CROSSCOMPILING_EMULATOR})

# Helpers that every directory's CMakeLists.txt uses, so that they all read the same:
#   zud_cc_library(NAME SRCS HDRS DEPS)   one static library per directory
#   zud_cc_test(NAME SRCS DEPS)           a gtest binary registered with CTest
#   zud_cc_benchmark(NAME SRCS DEPS)      a libbenchmark binary, built but not run
#   zud_message_library(NAME SCHEMAS DEPS) message classes generated from schema files by msgc
#   zud_cc_fuzzer(NAME SRCS DEPS CORPUS)  a libFuzzer target; CTest replays its seed corpus
#                                         (through a plain driver when fuzzers are off)
#   zud_program_command(VAR TARGET)       how a test script starts one of our programs
include_guard(GLOBAL)

# Reference material that the library's formats follow (RFC texts and the data extracted from
# them), kept beside the project's checkout rather than in it.
find_path(ZUD_REFERENCE_DIR NAMES rfc7932/dictionary.bin
  PATHS ${PROJECT_SOURCE_DIR}/../shared/reference /work/shared/reference
  NO_DEFAULT_PATH REQUIRED
  DOC "Reference material that the library's formats follow (RFC texts and data)")

find_package(GTest REQUIRED)
find_package(Threads REQUIRED)
if(ZUD_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()

set(ZUD_WARNINGS -Wall -Wextra -Werror -Wno-unused-parameter)
# Floating-point expressions are computed as written, each operation rounded: no fused
# multiply-adds, which the AArch64 compilers form by default and the x86-64 ones (without
# -mfma) never do. So both architectures compute the same values: the sphere predicates keep
# their symmetries and error bounds, the vertex writers the same bytes, the tests one golden.
set(ZUD_FLOAT_FLAGS -ffp-contract=off)
set(ZUD_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)

# Flags shared by every target of ours.
function(zud_apply_common_flags target)
  target_compile_options(${target} PRIVATE ${ZUD_WARNINGS} ${ZUD_FLOAT_FLAGS})
  if(ZUD_SANITIZE)
    target_compile_options(${target} PRIVATE ${ZUD_SANITIZER_FLAGS})
    target_link_options(${target} PUBLIC ${ZUD_SANITIZER_FLAGS})
  endif()
  if(ZUD_BUILD_FUZZERS)
    # Fuzzer builds instrument every library the targets link, not only the fuzzer itself.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
  endif()
endfunction()

function(zud_cc_library)
  cmake_parse_arguments(ARG "" "NAME" "SRCS;HDRS;DEPS" ${ARGN})
  if(ARG_SRCS)
    add_library(${ARG_NAME} STATIC ${ARG_SRCS} ${ARG_HDRS})
    target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
    target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS})
    zud_apply_common_flags(${ARG_NAME})
  else()
    add_library(${ARG_NAME} INTERFACE ${ARG_HDRS})
    target_include_directories(${ARG_NAME} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
    target_link_libraries(${ARG_NAME} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

function(zud_cc_test)
  if(NOT ZUD_NATIVE_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "NAME" "SRCS;DEPS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SRCS})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} zud_testing GTest::gmock GTest::gtest_main
                        Threads::Threads)
  zud_apply_common_flags(${ARG_NAME})
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    # Under the emulator the test's argv[0] names a script that starts it under the emulator
    # again, so that a test which starts itself anew (gtest's threadsafe death tests) can.
    zud_program_command(self_command ${ARG_NAME})
    set_property(TARGET ${ARG_NAME} PROPERTY CROSSCOMPILING_EMULATOR
                 ${CMAKE_CROSSCOMPILING_EMULATOR} -0 ${self_command})
  endif()
  add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME})
  set_tests_properties(${ARG_NAME} PROPERTIES LABELS native)
endfunction()

function(zud_cc_benchmark)
  if(NOT ZUD_BUILD_BENCHMARKS OR ZUD_SANITIZE)
    return()
  endif()
  cmake_parse_arguments(ARG "" "NAME" "SRCS;DEPS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SRCS})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} benchmark::benchmark_main)
  zud_apply_common_flags(${ARG_NAME})
endfunction()

function(zud_cc_fuzzer)
  cmake_parse_arguments(ARG "" "NAME;CORPUS" "SRCS;DEPS" ${ARGN})
  if(NOT ZUD_BUILD_FUZZERS)
    # Without libFuzzer the entry point still replays its seed corpus as a native test.
    if(ZUD_NATIVE_TESTS AND ARG_CORPUS)
      add_executable(${ARG_NAME}_replay ${ARG_SRCS} ${PROJECT_SOURCE_DIR}/cmake/fuzz_replay_main.cc)
      target_link_libraries(${ARG_NAME}_replay PRIVATE ${ARG_DEPS})
      zud_apply_common_flags(${ARG_NAME}_replay)
      add_test(NAME ${ARG_NAME}_corpus
               COMMAND ${ARG_NAME}_replay ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_CORPUS})
      set_tests_properties(${ARG_NAME}_corpus PROPERTIES LABELS native)
    endif()
    return()
  endif()
  add_executable(${ARG_NAME} ${ARG_SRCS})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS})
  target_compile_options(${ARG_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${ARG_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  if(ARG_CORPUS)
    add_test(NAME ${ARG_NAME}_corpus COMMAND ${ARG_NAME} -runs=0 ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_CORPUS})
  endif()
endfunction()

# zud_program_command(VAR TARGET): sets VAR to a path that runs the program TARGET on this
# machine, for test scripts that start it: the program itself, or in a cross-compiled build a
# script beside it that starts it under the emulator.
function(zud_program_command var target)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.emulated)
    file(GENERATE OUTPUT ${script}
         CONTENT "#!/bin/sh\nexec ${emulator} '$<TARGET_FILE:${target}>' \"$@\"\n"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                          WORLD_READ WORLD_EXECUTE)
    set(${var} ${script} PARENT_SCOPE)
  else()
    set(${var} $<TARGET_FILE:${target}> PARENT_SCOPE)
  endif()
endfunction()

# Marks a static library whose every object belongs in libzud-jni-arm64-v8a.so.
function(zud_add_to_shared_library target)
  set_property(GLOBAL APPEND PROPERTY ZUD_SHARED_LIBRARY_PARTS ${target})
endfunction()

# Message classes generated at build time by tools/msgc (Debian's Python 3, standard library
# only) from schema files named relative to the source root; the .pb.h and .pb.cc files go to
# the same relative paths in the build tree and form one static library.
set(ZUD_PYTHON3 /usr/bin/python3)
set(ZUD_MSGC_SOURCES
    ${PROJECT_SOURCE_DIR}/tools/msgc/msgc.py
    ${PROJECT_SOURCE_DIR}/tools/msgc/schema.py
    ${PROJECT_SOURCE_DIR}/tools/msgc/cpp.py)
function(zud_message_library)
  cmake_parse_arguments(ARG "" "NAME" "SCHEMAS;DEPS" ${ARGN})
  set(schema_files)
  foreach(schema ${ARG_SCHEMAS})
    list(APPEND schema_files ${PROJECT_SOURCE_DIR}/${schema})
  endforeach()
  set(srcs)
  set(hdrs)
  foreach(schema ${ARG_SCHEMAS})
    cmake_path(REMOVE_EXTENSION schema LAST_ONLY OUTPUT_VARIABLE stem)
    set(header ${PROJECT_BINARY_DIR}/${stem}.pb.h)
    set(source ${PROJECT_BINARY_DIR}/${stem}.pb.cc)
    add_custom_command(
      OUTPUT ${header} ${source}
      COMMAND ${ZUD_PYTHON3} ${PROJECT_SOURCE_DIR}/tools/msgc/msgc.py
              --root ${PROJECT_SOURCE_DIR} --out ${PROJECT_BINARY_DIR}
              --depfile ${PROJECT_BINARY_DIR}/${stem}.pb.d ${schema}
      DEPENDS ${schema_files} ${ZUD_MSGC_SOURCES}
      # The schemas read through imports, from other libraries too.
      DEPFILE ${PROJECT_BINARY_DIR}/${stem}.pb.d
      COMMENT "msgc ${schema}"
      VERBATIM)
    list(APPEND srcs ${source})
    list(APPEND hdrs ${header})
  endforeach()
  zud_cc_library(NAME ${ARG_NAME} SRCS ${srcs} HDRS ${hdrs} DEPS zud_serialization ${ARG_DEPS})
endfunction()

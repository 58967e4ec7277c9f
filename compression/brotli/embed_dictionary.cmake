# Writes the static dictionary file INPUT as the C++ array kBrotliDictionary into OUTPUT.
# Run at build time: cmake -DINPUT=... -DOUTPUT=... -P embed_dictionary.cmake
file(SIZE "${INPUT}" size)
if(NOT size EQUAL 122784)
  message(FATAL_ERROR "${INPUT}: expected 122784 bytes, found ${size}")
endif()
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}"
  "// Generated at build time from the RFC 7932 dictionary file; not edited by hand.\n"
  "#include \"compression/brotli/dictionary.h\"\n\n"
  "namespace zud {\n\n"
  "const uint8_t kBrotliDictionary[kBrotliDictionarySize] = {\n${bytes}\n};\n\n"
  "}  // namespace zud\n")

# Compile settings shared by every target of the project.
add_library(vorlix_common INTERFACE)
target_compile_features(vorlix_common INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
if(MSVC)
  target_compile_options(vorlix_common INTERFACE /W4 /utf-8)
else()
  target_compile_options(vorlix_common INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wformat=2)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 reports std::string concatenation in its own headers as overlapping copies at -O2.
    target_compile_options(vorlix_common INTERFACE -Wno-restrict)
  endif()
endif()
# Every conversion between bytes and text names its encoding.
target_compile_definitions(vorlix_common INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY QT_USE_QSTRINGBUILDER
  QT_NO_URL_CAST_FROM_STRING QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
if(VORLIX_SANITIZE)
  target_compile_options(vorlix_common INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(vorlix_common INTERFACE -fsanitize=address,undefined)
endif()
if(VORLIX_FUZZ)
  # Every target of a fuzz build is instrumented for the fuzzer and runs under both sanitizers; the
  # fuzz targets themselves link the fuzzer's main.
  target_compile_options(vorlix_common INTERFACE -fsanitize=fuzzer-no-link,address,undefined
    -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(vorlix_common INTERFACE -fsanitize=address,undefined)
endif()

# Sanitizer builds (the asan and tsan presets): every target is instrumented, the
# framework's module sources included, so this runs before any of them is created.
# The flags go into the language-wide flags rather than each target's options, where
# every compile and link of the build, and every check a find_package makes, sees them.
set (QUILLBRAMBLE_SANITIZERS "" CACHE STRING
    "Sanitizers for every target (clang), as a list: address;undefined;fuzzer-no-link, or thread")

if (NOT QUILLBRAMBLE_SANITIZERS)
    return()
endif()

if (QUILLBRAMBLE_FUZZER AND NOT "fuzzer-no-link" IN_LIST QUILLBRAMBLE_SANITIZERS)
    message (FATAL_ERROR "QUILLBRAMBLE_FUZZER needs fuzzer-no-link in QUILLBRAMBLE_SANITIZERS: "
        "libFuzzer's instrumentation must reach the code it runs through")
endif()

list (JOIN QUILLBRAMBLE_SANITIZERS "," sanitizers)
set (compiling "-fsanitize=${sanitizers} -fno-omit-frame-pointer")
# Recoverable only so that tests/sanitizers/ubsan.supp can name the reports known in
# the framework; every other report halts (UBSAN_OPTIONS, scripts/sanitizer-options.sh).
if ("undefined" IN_LIST QUILLBRAMBLE_SANITIZERS)
    string (APPEND compiling " -fsanitize-recover=undefined")
endif()
# GNU ld takes many minutes over sanitized shared objects.
set (linking "-fsanitize=${sanitizers} -fuse-ld=lld")

foreach (lang C CXX)
    string (STRIP "${CMAKE_${lang}_FLAGS} ${compiling}" CMAKE_${lang}_FLAGS)
    # The presets build these as Debug, so that JUCE's assertions and its leak detector
    # are on: our code at -O1, which the sanitizers need for a usable speed, most of the
    # framework unoptimised (cmake/PluginCode.cmake says which).
    set (CMAKE_${lang}_FLAGS_DEBUG "-O1 -g")
endforeach()
foreach (kind EXE SHARED MODULE)
    string (STRIP "${CMAKE_${kind}_LINKER_FLAGS} ${linking}" CMAKE_${kind}_LINKER_FLAGS)
endforeach()
# JUCE links the plug-in modules with --no-undefined, but a sanitized module leaves the
# sanitizer's run time to the executable that loads it: -z undefs, last on the line,
# allows that.
string (STRIP "${CMAKE_CXX_STANDARD_LIBRARIES} -Wl,-z,undefs" CMAKE_CXX_STANDARD_LIBRARIES)

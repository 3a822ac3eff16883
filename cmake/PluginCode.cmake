# The plug-in's shared code as the targets that are not the plug-in use it.

# Every source of ours that includes the framework spends most of its compile time
# parsing the framework's headers: they are parsed once per target into a precompiled
# header, for C++ only (JUCE 8's modules also hold C sources). The framework's own
# module sources must not see it: each configures its module's headers before it
# includes them. In Debug builds those sources are also left unoptimised, as JUCE's own
# Debug settings have them, whatever the build asks for its own code: the sanitizer
# builds optimise ours and compile the framework in a third of the time.
# quillbramble_precompile_juce_headers (TARGET HEADER...)
function (quillbramble_precompile_juce_headers target)
    foreach (header IN LISTS ARGN)
        # A closing angle bracket would end the generator expression early.
        string (REPLACE ">" "$<ANGLE-R>" header "${header}")
        target_precompile_headers (${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
    endforeach()
    # The modules' own sources, and those of the modules patched into the build tree.
    set (juce_module_sources)
    foreach (modules IN ITEMS "${JUCE_MODULES_DIR}" "${CMAKE_BINARY_DIR}/juce-patched")
        file (GLOB sources "${modules}/*/*.cpp" "${modules}/*/*.c" "${modules}/*/*.mm")
        list (APPEND juce_module_sources ${sources})
    endforeach()
    set_source_files_properties (${juce_module_sources} TARGET_DIRECTORY ${target} PROPERTIES
        SKIP_PRECOMPILE_HEADERS ON)
    # The saved state's parser and its tree, which the fuzzer runs through, keep the
    # build's optimisation: unoptimised, the fuzzer gets through half as many inputs.
    list (FILTER juce_module_sources EXCLUDE REGEX "/juce_(core|data_structures)/")
    set_source_files_properties (${juce_module_sources} TARGET_DIRECTORY ${target} PROPERTIES
        COMPILE_OPTIONS $<$<CONFIG:Debug>:-O0>)
endfunction()

# Tests and benchmarks link the plug-in's shared code, which was compiled with these
# include folders and definitions, and reuse its precompiled header.
function (quillbramble_use_plugin_code target)
    target_link_libraries (${target} PRIVATE Quillbramble)
    target_include_directories (${target} PRIVATE $<TARGET_PROPERTY:Quillbramble,INCLUDE_DIRECTORIES>)
    target_compile_definitions (${target} PRIVATE $<TARGET_PROPERTY:Quillbramble,COMPILE_DEFINITIONS>)
    # The header was compiled for the shared code: a target that reuses it is compiled
    # as that code is, position-independent (-fPIC, where an executable's default is
    # -fPIE), or the compiler refuses the header.
    target_precompile_headers (${target} REUSE_FROM Quillbramble)
    if (NOT MSVC)
        target_compile_options (${target} PRIVATE -fPIC)
    endif()
endfunction()

# The engine library; `variant` is its target name. With SCALAR_ONLY it has the scalar
# frame loops alone: the tests build that variant too, to check the path a machine
# without vector code takes.
function (quillbramble_add_engine variant)
    cmake_parse_arguments (PARSE_ARGV 1 arg "SCALAR_ONLY" "" "")
    set (engine ${PROJECT_SOURCE_DIR}/engine)
    add_library (${variant} STATIC
        ${engine}/Quillbramble.cpp
        ${engine}/HeadBank.cpp
        ${engine}/RingBuffer.cpp
        ${engine}/InstructionSet.cpp
        ${engine}/runs/ScalarRuns.cpp
        ${engine}/runs/Sse2Runs.cpp
        ${engine}/runs/Avx2Runs.cpp
        ${engine}/runs/NeonRuns.cpp)

    target_include_directories (${variant} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_features (${variant} PUBLIC cxx_std_20)
    if (arg_SCALAR_ONLY)
        target_compile_definitions (${variant} PUBLIC QUILLBRAMBLE_SCALAR)
    endif()

    # The engine's output must be bit-identical on every machine: no contraction into
    # fused multiply-adds, no fast-math reassociation, no machine-specific code but in
    # the one unit built for AVX2, which the engine runs only where the machine has it.
    if (MSVC)
        target_compile_options (${variant} PRIVATE /fp:precise /W4)
    else()
        target_compile_options (${variant} PRIVATE
            -ffp-contract=off -fno-fast-math -Wall -Wextra -Wconversion -Wshadow)
        quillbramble_avx2_flags (avx2)
        set_source_files_properties (${engine}/runs/Avx2Runs.cpp
            TARGET_DIRECTORY ${variant} PROPERTIES COMPILE_OPTIONS "${avx2}")
    endif()
endfunction()

# The flags that build a unit for AVX2 on an x86-64 target (and nothing for another,
# whose AVX2 unit is empty); a macOS build for both architectures gives them to its
# x86-64 slice alone.
function (quillbramble_avx2_flags out)
    if (APPLE AND CMAKE_OSX_ARCHITECTURES MATCHES "x86_64")
        set (${out} "-Xarch_x86_64;-mavx2" PARENT_SCOPE)
    elseif (CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86)$" AND NOT CMAKE_OSX_ARCHITECTURES MATCHES "arm64")
        set (${out} "-mavx2" PARENT_SCOPE)
    else()
        set (${out} "" PARENT_SCOPE)
    endif()
endfunction()

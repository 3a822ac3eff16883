# The engine library; `variant` is its target name. The tests also build a variant
# with the vector code turned off, to check that both paths give the same output.
function (quillbramble_add_engine variant)
    add_library (${variant} STATIC
        ${PROJECT_SOURCE_DIR}/engine/Quillbramble.cpp
        ${PROJECT_SOURCE_DIR}/engine/QuillbrambleLoops.cpp
        ${PROJECT_SOURCE_DIR}/engine/RingBuffer.cpp
        ${PROJECT_SOURCE_DIR}/engine/InstructionSet.cpp)

    target_include_directories (${variant} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_features (${variant} PUBLIC cxx_std_20)

    # The engine's output must be bit-identical on every machine: no contraction into
    # fused multiply-adds, no fast-math reassociation, no machine-specific code.
    if (MSVC)
        target_compile_options (${variant} PRIVATE /fp:precise /W4)
    else()
        target_compile_options (${variant} PRIVATE
            -ffp-contract=off -fno-fast-math -Wall -Wextra -Wconversion -Wshadow)
    endif()
endfunction()

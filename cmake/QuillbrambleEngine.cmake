# The engine publishes its records through the exchange buffer, whose header lives
# with the processor (plugin/ExchangeBuffer.h): the engine's one edge upwards,
# declared here as a target of its own.
add_library (quillbramble_exchange_buffer INTERFACE)
target_sources (quillbramble_exchange_buffer INTERFACE ${PROJECT_SOURCE_DIR}/plugin/ExchangeBuffer.h)
target_include_directories (quillbramble_exchange_buffer INTERFACE ${PROJECT_SOURCE_DIR})

# The engine library; `variant` is its target name. The tests also build a variant
# with the vector code turned off, to check that both paths give the same output.
function (quillbramble_add_engine variant)
    add_library (${variant} STATIC
        ${PROJECT_SOURCE_DIR}/engine/Quillbramble.cpp
        ${PROJECT_SOURCE_DIR}/engine/RingBuffer.cpp)

    target_include_directories (${variant} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries (${variant} PUBLIC quillbramble_exchange_buffer)
    target_compile_features (${variant} PUBLIC cxx_std_20)

    # The engine's output must be bit-identical on every machine: no contraction into
    # fused multiply-adds, no fast-math reassociation, no machine-specific code.
    if (MSVC)
        target_compile_options (${variant} PRIVATE /fp:precise /W4)
    else()
        target_compile_options (${variant} PRIVATE
            -ffp-contract=off -fno-fast-math -Wall -Wextra -Wconversion -Wshadow)
    endif()

    # Linked into plug-in binaries: nothing of it needs to be seen from outside, and
    # hidden symbols are reached directly rather than through the global offset table.
    set_target_properties (${variant} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

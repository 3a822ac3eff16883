# JUCE's VST3, LV2 and Standalone wrappers read bytes from hosts and settings files
# that our code never sees, and some malformed ones crash them; juce_core writes
# numbers in the locale a host set, which a saved state must not follow; and on X11 an
# opaque window's picture is cleared and converted from alpha at every repaint. The
# patches in juce-patches/VERSION/ mend those places, one folder for each JUCE version
# they were written against. They are applied at configure time to a copy of each module
# they change, in the build tree: the formats are then compiled from the copy of the
# wrappers' module, and everything that uses juce_core from its copy; the JUCE being
# built with stays as it is. For another JUCE, the folder of the newest version not
# above it is tried (or the oldest); a patch that does not fit is left out, and the
# configure output says so.
#
#   quillbramble_patch_juce_wrappers (PLUGIN_TARGET FORMAT...)

# quillbramble_juce_patch_folder (OUT): the folder of patches for this JUCE_VERSION.
function (quillbramble_juce_patch_folder out)
    file (GLOB versions RELATIVE "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/juce-patches"
        "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/juce-patches/*")
    list (SORT versions COMPARE NATURAL)
    list (GET versions 0 chosen)
    foreach (version IN LISTS versions)
        if (version VERSION_LESS_EQUAL JUCE_VERSION)
            set (chosen ${version})
        endif()
    endforeach()
    if (NOT chosen VERSION_EQUAL JUCE_VERSION)
        message (NOTICE "Quillbramble: no patches to JUCE's wrappers are written for JUCE ${JUCE_VERSION}; "
            "trying those for ${chosen} (plugin/juce-patches/${chosen}/).")
    endif()
    set (${out} "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/juce-patches/${chosen}" PARENT_SCOPE)
endfunction()

function (quillbramble_patch_juce_wrappers plugin)
    set (copy_root "${CMAKE_BINARY_DIR}/juce-patched")
    # Patched afresh at each configure, then copied over the files the build reads only
    # where they changed, so that configuring again recompiles nothing.
    set (staging "${CMAKE_BINARY_DIR}/juce-patched-staging")
    quillbramble_juce_patch_folder (patch_folder)
    file (GLOB patches CONFIGURE_DEPENDS "${patch_folder}/*.patch")
    # A patch edited in place patches the copy again at the next build, as one added does.
    set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patches})

    find_program (QUILLBRAMBLE_PATCH_PROGRAM patch)
    if (NOT QUILLBRAMBLE_PATCH_PROGRAM)
        message (NOTICE "Quillbramble: no 'patch' program: JUCE is built unpatched, its plug-in wrappers "
            "crash on the malformed host data the patches in plugin/juce-patches/ refuse, and a saved state "
            "follows the host's locale.")
        return()
    endif()

    file (REMOVE_RECURSE "${staging}")

    set (applied)
    set (patched_modules)
    foreach (patch IN LISTS patches)
        # The files a patch changes are named from the modules' folder, all in one module:
        # the first part of the first is the module. JUCE's sources may have either line
        # ending; the patches are written against LF.
        file (STRINGS "${patch}" headers REGEX "^--- a/")
        list (TRANSFORM headers REPLACE "^--- a/" "")
        list (GET headers 0 patched_file)
        string (REGEX REPLACE "/.*" "" module_name "${patched_file}")
        get_filename_component (patch_name "${patch}" NAME)

        if (NOT EXISTS "${staging}/${module_name}" AND IS_DIRECTORY "${JUCE_MODULES_DIR}/${module_name}")
            file (COPY "${JUCE_MODULES_DIR}/${module_name}" DESTINATION "${staging}")
        endif()

        set (does_not_fit FALSE)
        foreach (file_name IN LISTS headers)
            set (patched_path "${staging}/${file_name}")
            if (EXISTS "${patched_path}")
                file (READ "${patched_path}" text)
                string (REPLACE "\r\n" "\n" text "${text}")
                file (WRITE "${patched_path}" "${text}")
            else()
                set (does_not_fit TRUE)
            endif()
        endforeach()

        if (NOT does_not_fit)
            execute_process (
                COMMAND "${QUILLBRAMBLE_PATCH_PROGRAM}" --batch --forward --dry-run -p1 -d "${staging}" -i "${patch}"
                RESULT_VARIABLE does_not_fit OUTPUT_QUIET ERROR_QUIET)
        endif()

        if (does_not_fit)
            file (RELATIVE_PATH patch_path "${PROJECT_SOURCE_DIR}" "${patch}")
            message (NOTICE "Quillbramble: ${patch_path} does not fit JUCE ${JUCE_VERSION}: "
                "${patched_file} is built without it.")
            continue()
        endif()

        execute_process (
            COMMAND "${QUILLBRAMBLE_PATCH_PROGRAM}" --batch --forward --silent -p1 -d "${staging}" -i "${patch}"
            RESULT_VARIABLE failed)
        if (failed)
            message (FATAL_ERROR "Quillbramble: ${patch_name} fitted ${patched_file} but did not apply")
        endif()
        list (APPEND applied "${patch_name}")
        list (APPEND patched_modules "${module_name}")
    endforeach()

    if (NOT applied)
        return()
    endif()

    list (REMOVE_DUPLICATES patched_modules)
    foreach (module_name IN LISTS patched_modules)
        file (GLOB_RECURSE module_files RELATIVE "${staging}" "${staging}/${module_name}/*")
        foreach (module_file IN LISTS module_files)
            get_filename_component (folder "${copy_root}/${module_file}" DIRECTORY)
            file (MAKE_DIRECTORY "${folder}")
            file (COPY_FILE "${staging}/${module_file}" "${copy_root}/${module_file}" ONLY_IF_DIFFERENT)
        endforeach()

        set (original "${JUCE_MODULES_DIR}/${module_name}")
        set (copy "${copy_root}/${module_name}")
        if (module_name STREQUAL "juce_audio_plugin_client")
            # Each format's wrapper source, and every header it includes from the module,
            # by a relative path or by the module's name, now come from the copy.
            foreach (format IN LISTS ARGN)
                quillbramble_sources_from_copy (juce_audio_plugin_client_${format} "${original}" "${copy}")
                target_include_directories (${plugin}_${format} BEFORE PRIVATE "${copy_root}")
            endforeach()
        else()
            # The module's own sources, which include its other files by relative paths;
            # what the patches change lies only in those, never in a header another
            # target includes by the module's name.
            quillbramble_sources_from_copy (${module_name} "${original}" "${copy}")
        endif()
    endforeach()

    list (JOIN applied ", " applied)
    message (STATUS "Quillbramble: JUCE patched (${applied})")
endfunction()

# quillbramble_sources_from_copy (TARGET ORIGINAL COPY): the target's interface sources
# under the folder ORIGINAL are taken from COPY instead.
function (quillbramble_sources_from_copy target original copy)
    get_target_property (sources ${target} INTERFACE_SOURCES)
    string (REPLACE "${original}/" "${copy}/" sources "${sources}")
    set_target_properties (${target} PROPERTIES INTERFACE_SOURCES "${sources}")
endfunction()

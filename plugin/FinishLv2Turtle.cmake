# Finishes the dsp.ttl that JUCE's LV2 helper has just written into the bundle:
#   cmake -DBUNDLE=<folder of the .lv2> -DPLUGIN_URI=<uri> -DPLUGIN_CLASS=<lv2 class>
#         -DLICENSE_URI=<uri> -P FinishLv2Turtle.cmake
# JUCE writes whole-number bounds and defaults as integer literals, which LV2 hosts
# may refuse as a float parameter's range, always declares the bare class lv2:Plugin
# (hosts list the plug-in under no category) and declares no licence; it has no
# setting for any of these. It also links the maker's homepage and mailbox even where
# the plug-in names none, as the empty link <>, which resolves to the file itself:
# such links are left out. The rewrite is idempotent, and it stops the build when
# the Turtle no longer reads as JUCE wrote it (checked against JUCE 7.0.5 and 8.0.12,
# which write it alike) rather than ship a bundle it did not finish.

foreach (variable BUNDLE PLUGIN_URI PLUGIN_CLASS LICENSE_URI)
    if (NOT DEFINED ${variable})
        message (FATAL_ERROR "FinishLv2Turtle: ${variable} is not set")
    endif()
endforeach()

set (file "${BUNDLE}/dsp.ttl")
if (NOT EXISTS "${file}")
    message (FATAL_ERROR "FinishLv2Turtle: ${file} is missing")
endif()
file (READ "${file}" turtle)

# "lv2:maximum 4 ." becomes "lv2:maximum 4.0 .": a decimal, not an integer, literal.
string (REGEX REPLACE "(lv2:(default|minimum|maximum) -?[0-9]+) " "\\1.0 " turtle "${turtle}")

# The plug-in's own description is the block that starts with its URI.
string (FIND "${turtle}" "<${PLUGIN_URI}>\n" start)
if (start EQUAL -1 OR NOT turtle MATCHES "\ta lv2:Plugin[^;]*;\n" OR NOT turtle MATCHES "\tdoap:name ")
    message (FATAL_ERROR "FinishLv2Turtle: ${file} does not describe <${PLUGIN_URI}> as expected")
endif()
string (SUBSTRING "${turtle}" 0 ${start} parameters)
string (SUBSTRING "${turtle}" ${start} -1 plugin)

string (REPLACE "\ta lv2:Plugin ;\n" "\ta lv2:Plugin , ${PLUGIN_CLASS} ;\n" plugin "${plugin}")
if (NOT plugin MATCHES "\tdoap:license ")
    string (REPLACE "\tdoap:name " "\tdoap:license <${LICENSE_URI}> ;\n\tdoap:name " plugin "${plugin}")
endif()

foreach (link foaf:homepage foaf:mbox)
    string (REPLACE "\t\t${link} <> ;\n" "" plugin "${plugin}")
endforeach()

file (WRITE "${file}" "${parameters}${plugin}")

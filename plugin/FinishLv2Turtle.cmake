# Finishes the dsp.ttl and ui.ttl that JUCE's LV2 helper has just written into the bundle:
#   cmake -DBUNDLE=<folder of the .lv2> -DPLUGIN_URI=<uri> -DPLUGIN_CLASS=<lv2 class>
#         -DLICENSE_URI=<uri> -P FinishLv2Turtle.cmake
# JUCE writes whole-number bounds and defaults as integer literals, which LV2 hosts
# may refuse as a float parameter's range, always declares the bare class lv2:Plugin
# (hosts list the plug-in under no category) and declares no licence; it has no
# setting for any of these. It also links the maker's homepage and mailbox even where
# the plug-in names none, as the empty link <>, which resolves to the file itself:
# such links are left out. And what it writes breaks the LV2 specifications' own
# vocabulary, which lv2_validate checks: the plug-in's maintainer and release belong
# to a doap:Project it is not typed as; the property its presets keep their state
# under is never defined; and the UI lists a host feature (ui:noUserResize) as the
# extension data it offers, and the options interface it offers as a feature it
# takes. The rewrite is idempotent, and it stops the build when the Turtle no longer
# reads as JUCE wrote it (dsp.ttl checked against JUCE 7.0.5 and 8.0.12, which write it
# alike; ui.ttl against 7.0.5) rather than ship a bundle it did not finish.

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
string (REPLACE "\ta lv2:Plugin , ${PLUGIN_CLASS} ;\n" "\ta lv2:Plugin , ${PLUGIN_CLASS} , doap:Project ;\n" plugin "${plugin}")
if (NOT plugin MATCHES "\tdoap:license ")
    string (REPLACE "\tdoap:name " "\tdoap:license <${LICENSE_URI}> ;\n\tdoap:name " plugin "${plugin}")
endif()

foreach (link foaf:homepage foaf:mbox)
    string (REPLACE "\t\t${link} <> ;\n" "" plugin "${plugin}")
endforeach()

# The key JUCE's state interface keeps the whole state under, in a saved state or a preset.
set (state_key "<${PLUGIN_URI}:StateString>")
if (NOT parameters MATCHES "${state_key}\n")
    string (APPEND parameters "${state_key}\n\ta rdf:Property ;\n\trdfs:label \"State\" ;\n"
        "\trdfs:comment \"The plug-in's whole state, as its framework writes it.\" .\n\n")
endif()

file (WRITE "${file}" "${parameters}${plugin}")

set (ui_file "${BUNDLE}/ui.ttl")
if (NOT EXISTS "${ui_file}")
    message (FATAL_ERROR "FinishLv2Turtle: ${ui_file} is missing")
endif()
file (READ "${ui_file}" ui)
if (NOT ui MATCHES "\tlv2:extensionData\n" OR NOT ui MATCHES "\tlv2:optionalFeature\n")
    message (FATAL_ERROR "FinishLv2Turtle: ${ui_file} does not describe the UI as expected")
endif()
string (REPLACE "\t\tui:noUserResize ,\n\t\tui:resize ;\n" "\t\tui:resize ;\n" ui "${ui}")
string (REPLACE "\t\topts:interface ,\n\t\topts:options ;\n" "\t\topts:options ;\n" ui "${ui}")
file (WRITE "${ui_file}" "${ui}")

# The framework's settings for every target that compiles JUCE: a GPL build without
# networking. Debian's JUCE ships without its bundled codecs: there FLAC comes from the
# system's libFLAC (plugin/CMakeLists.txt links it), where any other JUCE compiles its
# own. Ogg Vorbis is left out.
add_library (quillbramble_juce_settings INTERFACE)
target_compile_definitions (quillbramble_juce_settings INTERFACE
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=0)
# JUCE 7 shows a splash screen unless told not to, which its GPL licence allows; JUCE 8
# has none, and warns of the setting.
if (JUCE_VERSION VERSION_LESS 8)
    target_compile_definitions (quillbramble_juce_settings INTERFACE JUCE_DISPLAY_SPLASH_SCREEN=0)
endif()

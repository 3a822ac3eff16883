#!/usr/bin/env bash
# The tests under the sanitizers, built with clang 14 (CMakePresets.json):
#   asan, build-asan/  every test, under AddressSanitizer and UndefinedBehaviorSanitizer;
#   tsan, build-tsan/  the concurrency test, under ThreadSanitizer.
# Debug builds, so JUCE's assertions and its leak detector are on. Any sanitizer
# report, leaked JUCE object or JUCE assertion fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-dependencies.sh"
source "$root/scripts/sanitizer-options.sh"
cd "$root"

# findings LOG: JUCE's leak reports and assertions in a CTest log, and a symbolizer that
# failed to start, which would leave reports unmatched; true when there are any. Six
# assertions are allowed, each only where it is the framework's own:
# - NormalisableRange's check on a normalised value the host sends fires on a NaN
#   before the parameter can ignore it: in the tests that send one;
# - JUCE 7.0.5's LV2 wrapper destroys the processor on the host's thread while its own
#   message thread runs the parameter tree's timer, which may restart between the
#   tree's stopTimer and the timer's destructor, whose check then fires (seen once in
#   some ten runs): in the hosted LV2 tests;
# - JUCE's LV2 wrapper checks that a block is no longer than the host announced, which
#   the test of such blocks sends on purpose (the wrapper then grows its buffer);
# - JUCE's LV2 wrapper checks that the host gave its largest block, which the test of
#   the Int sizes hosts give it withholds on purpose (the plug-in is then refused);
# - JUCE's image checks that an image it is asked to draw into has pixels, which the
#   test of an image whose memory cannot be had makes on purpose (the editor's panel
#   then paints directly);
# - JUCE's LV2 wrapper gives its event loop back to its own message thread when the
#   host closes the UI, so the instance the host frees next shuts the framework down
#   on the host's thread, where a mouse update left by the UI's last resize may still
#   be pending for that message thread (seen in about one run in five), whose check
#   then fires: in the LV2 UI tests.
findings() {
    awk '
        /^[0-9]+\/[0-9]+ Testing: / { test = $3 }
        /Leaked objects detected|JUCE Assertion failure|external symbolizer/ {
            if ($0 ~ /JUCE Assertion failure in juce_NormalisableRange.h/ && test ~ /NotANumber|NotFinite/)
                next
            if ($0 ~ /JUCE Assertion failure in juce_Timer.cpp/ && test ~ /^Formats\/HostedPluginTest\..*\/LV2$/)
                next
            if ($0 ~ /JUCE Assertion failure in juce_LV2_Client.cpp/ && test ~ /^Formats\/HostedPluginTest\.PlaysBlocksLongerThan.*\/LV2$/)
                next
            if ($0 ~ /JUCE Assertion failure in juce_LV2_Client.cpp/ && test ~ /^Lv2Bundle\.TakesTheLargestBlockFromAnIntOfEightBytes$/)
                next
            if ($0 ~ /JUCE Assertion failure in juce_Image.cpp/ && test ~ /^BoundedImageCache\.PaintsDirectlyWhenTheMemoryOfItsImageCannotBeHad$/)
                next
            if ($0 ~ /JUCE Assertion failure in juce_AsyncUpdater.cpp/ && test ~ /^Lv2Ui\./)
                next
            print FILENAME ":" FNR ": " test ": " $0
            found = 1
        }
        END { exit found ? 0 : 1 }' "$1"
}

# test_preset PRESET: builds and runs the preset's tests. The sanitizers fail a test by
# its exit code; JUCE only prints its leak reports and assertions, so the log is
# searched for them.
test_preset() {
    cmake --preset "$1" > /dev/null
    cmake --build --preset "$1"
    ctest --preset "$1" -j "$(nproc)"
    local log=$root/build-$1/Testing/Temporary/LastTest.log
    if findings "$log"; then
        echo "sanitizers: see the lines above; the whole log is in $log" >&2
        exit 1
    fi
}

test_preset asan
test_preset tsan

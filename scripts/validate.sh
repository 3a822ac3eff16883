#!/usr/bin/env bash
# Runs the standard plug-in validators on the bundles a build made:
#   scripts/validate.sh [--preset PRESET] [VALIDATORS]
# PRESET is the build whose bundles are checked, built first (scripts/build.sh):
# release (build/) unless given. VALIDATORS is the folder holding pluginval,
# vst3validator and lv2lint (default: ../shared/validators/bin beside the clone). It
# runs pluginval at strictness 10 on the VST3 (with Steinberg's validator inside it)
# and on the LV2, Steinberg's validator's extensive set, and lv2lint. Any failure fails
# the run, except the findings that JUCE's LV2 wrapper (7.0.5 and 8.0.12 alike) gives
# every plug-in, each named when seen. The logs are kept in the build folder's
# validation/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=release
if [[ ${1:-} == --preset ]]; then
    preset=${2:?validate: --preset needs a name}
    shift 2
fi
validators=${1:-$root/../shared/validators/bin}
# The presets' folders: build/ for release, build-PRESET/ for every other.
build=$root/build
[[ $preset == release ]] || build=$root/build-$preset

for tool in pluginval vst3validator lv2lint; do
    if [[ ! -x $validators/$tool ]]; then
        echo "validate: $validators/$tool is missing; give the folder that holds pluginval," \
            "vst3validator and lv2lint: scripts/validate.sh FOLDER" >&2
        exit 1
    fi
done
validators=$(cd "$validators" && pwd)

"$root/scripts/build.sh" "$preset"

artefacts=$build/plugin/Quillbramble_artefacts/Release
vst3=$artefacts/VST3/Quillbramble.vst3
lv2=$artefacts/LV2/Quillbramble.lv2
lv2_uri=urn:com.ostra.quillbramble
logs=$build/validation
mkdir -p "$logs"
failures=0

# fail NAME LOG: reports a failed check with the end of its log.
fail() {
    echo "validate: $1: FAILED; the end of $2:" >&2
    tail -n 40 "$2" >&2
    failures=$((failures + 1))
}

# pluginval NAME LOG ARGS...: passes on exit 0 with SUCCESS as its verdict.
pluginval() {
    local name=$1 log=$logs/$2
    shift 2
    if xvfb-run -a "$validators/pluginval" --strictness-level 10 "$@" > "$log" 2>&1 &&
        grep -q '^SUCCESS' "$log"; then
        echo "validate: $name: passed, $(grep -c '^Completed tests in' "$log") test groups"
    else
        fail "$name" "$log"
    fi
}

# Steinberg's validator ends with "Result: N tests passed, M tests failed".
vst3validator() {
    local log=$logs/vst3validator.log result
    "$validators/vst3validator" -e "$vst3" > "$log" 2>&1 || true
    result=$(grep -E '^Result: [0-9]+ tests passed, [0-9]+ tests failed' "$log" | tail -n 1)
    if [[ $result =~ ^Result:\ ([0-9]+)\ tests\ passed,\ 0\ tests\ failed ]] && ((BASH_REMATCH[1] > 0)); then
        echo "validate: vst3validator -e: passed, ${BASH_REMATCH[1]} tests"
    else
        fail "vst3validator -e" "$log"
    fi
}

# lv2lint exits 1 on any FAIL, and JUCE's wrapper always gives one, so its findings are
# read one by one: a line "[FAIL]", "[WARN]" or "[NOTE]" with a title, then details.
lv2lint_findings() {
    awk '
        function flush() { if (level != "") print level "\t" title "\t" details; level = "" }
        /^ *\[(FAIL|WARN|NOTE)\]/ {
            flush()
            level = $1; gsub(/\[|\]/, "", level)
            title = $0; sub(/^ *\[[A-Z]+\] */, "", title)
            details = ""
            next
        }
        /^ *<[^>]*>$/ { flush(); next }
        level != "" && !/seeAlso:/ {
            line = $0; sub(/^ +/, "", line); sub(/ +$/, "", line)
            details = details (details == "" ? "" : " ") line
        }
        END { flush() }' "$1"
}

# The findings of JUCE's LV2 wrapper that no plug-in code removes: its run() takes the
# processor's callback lock, and juce_core refers to fork.
juce_wrapper_finding() {
    local level=$1 title=$2 details=$3
    case "$level/$title" in
        "FAIL/Plugin Run")
            [[ $details =~ ^non-realtime\ function\ called:(\ \*\ pthread_mutex_(lock|unlock))+$ ]] ;;
        "WARN/Plugin Fork")
            [[ $details == "binary has a symbol reference to the 'fork' function" ]] ;;
        *) false ;;
    esac
}

# Ours, on purpose: the maker has no homepage or mailbox to name, and the empty links
# JUCE writes in their place resolve to the Turtle file itself (FinishLv2Turtle.cmake
# leaves them out), which hosts then showed as the author's address.
absent_author_link() {
    local level=$1 title=$2 details=$3
    case "$level/$title" in
        "WARN/Plugin Author Email") [[ $details == "foaf:mbox not found" ]] ;;
        "WARN/Plugin Author Homepage") [[ $details == "foaf:homepage not found" ]] ;;
        *) false ;;
    esac
}

lv2lint() {
    local log=$logs/lv2lint.log status=0 unexpected=0 level title details
    LV2_PATH="$(dirname "$lv2"):/usr/lib/lv2" xvfb-run -a "$validators/lv2lint" -Mpack "$lv2_uri" \
        > "$log" 2>&1 || status=$?
    if ((status > 1)) || ! grep -q "^<$lv2_uri>" "$log"; then
        fail "lv2lint (exit $status, no report on <$lv2_uri>)" "$log"
        return
    fi
    while IFS=$'\t' read -r level title details; do
        if [[ $level == NOTE ]]; then
            echo "validate: lv2lint note: $title: $details"
        elif juce_wrapper_finding "$level" "$title" "$details"; then
            echo "validate: lv2lint $level \"$title\" is JUCE's LV2 wrapper's own, allowed: $details"
        elif absent_author_link "$level" "$title" "$details"; then
            echo "validate: lv2lint $level \"$title\": the maker names none, allowed: $details"
        else
            echo "validate: lv2lint $level \"$title\": $details" >&2
            unexpected=$((unexpected + 1))
        fi
    done < <(lv2lint_findings "$log")
    if ((unexpected)); then
        fail "lv2lint, $unexpected finding(s) above" "$log"
    else
        echo "validate: lv2lint: passed"
    fi
}

pluginval "pluginval VST3 with vst3validator" pluginval-vst3.log \
    --vst3validator "$validators/vst3validator" --validate "$vst3"
pluginval "pluginval LV2" pluginval-lv2.log --validate "$lv2"
vst3validator
lv2lint

if ((failures)); then
    echo "validate: $failures check(s) failed; the logs are in $logs" >&2
    exit 1
fi
echo "validate: every check passed; the logs are in $logs"

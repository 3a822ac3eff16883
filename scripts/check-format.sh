#!/usr/bin/env bash
# Fails, naming each place, where a C++ source of ours differs from .clang-format.
# Tables aligned by hand are fenced with `// clang-format off` and `// clang-format on`.
# To format instead of checking: scripts/check-format.sh -i
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-dependencies.sh"
cd "$root"
mode=(--dry-run --Werror)
[[ ${1-} == -i ]] && mode=(-i)
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format-14 "${mode[@]}"
echo "check-format: $(git ls-files '*.cpp' '*.h' | wc -l) sources follow .clang-format"

#!/usr/bin/env bash
# Every C++ file of the tree is formatted as .clang-format says.
# Usage: check_format.sh SOURCE_ROOT [CLANG_FORMAT]
set -u
root=$1
clang_format=${2:-clang-format}
if ! command -v "$clang_format" >/dev/null; then
    echo "clang-format not found ($clang_format): scripts/setup installs it"
    exit 1
fi
cd "$root" || exit 1

# The files git tracks and the new ones it does not ignore; without git, the
# files below the source folders.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -d '' listed < <(git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h')
else
    mapfile -d '' listed < <(find src tests tools bench \( -name '*.cpp' -o -name '*.h' \) -print0)
fi
files=()
for file in "${listed[@]}"; do
    [ -f "$file" ] && files+=("$file")
done
if [ ${#files[@]} -eq 0 ]; then
    echo "no C++ files found under $root"
    exit 1
fi

report=$("$clang_format" --dry-run --Werror "${files[@]}" 2>&1)
if [ $? -ne 0 ]; then
    echo "$report" | head -40
    echo "not formatted (clang-format -i them):"
    grep -oE '^[^:]+:[0-9]+:[0-9]+: error' <<<"$report" | cut -d: -f1 | sort -u | sed 's/^/  /'
    exit 1
fi
echo "ok: ${#files[@]} files formatted"

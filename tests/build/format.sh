# Every C++ source of the tree is formatted as .clang-format says.
#   format.sh CLANG_FORMAT SOURCE_DIR
set -euo pipefail
clang_format=$1
cd "$2"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -co --exclude-standard '*.cpp' '*.h')
else
    mapfile -t files < <(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
existing=()
for f in "${files[@]}"; do [ -f "$f" ] && existing+=("$f"); done
if ! "$clang_format" --dry-run -Werror "${existing[@]}"; then
    echo "FAIL: the files above are not formatted; run: $clang_format -i FILE" >&2
    exit 1
fi
echo "PASS: ${#existing[@]} files formatted"

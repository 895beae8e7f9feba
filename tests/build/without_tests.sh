# Configures the tree with -DQV_TESTS=OFF and checks that it builds the programs and tools only:
# no test, bench, fuzz target or test program.
#   without_tests.sh CMAKE GENERATOR SOURCE_DIR BUILD_DIR
set -euo pipefail
cmake=$1 generator=$2 source=$3 build=$4
rm -rf "$build"
"$cmake" -S "$source" -B "$build" -G "$generator" -DQV_TESTS=OFF >/dev/null
# Every target of the build tree has a directory NAME.dir listed here.
targets=$(sed -n 's|.*/CMakeFiles/\(.*\)\.dir$|\1|p' "$build/CMakeFiles/TargetDirectories.txt" | sort -u)
allowed='^(qv_[a-z0-9_]+|qv(inv|chk|grp|po|rpt|stm|ub8)|qvmkdb|mkdemo|edit_cache|rebuild_cache|install|install/local|install/strip|list_install_components)$'
extra=$({ grep -Ev "$allowed" <<<"$targets"; grep -E "_(test|fuzz|bench|libfuzzer)\$" <<<"$targets"; } | sort -u || true)
if [ -n "$extra" ]; then
    echo "FAIL: -DQV_TESTS=OFF builds more than the programs and tools:" $extra >&2
    exit 1
fi
for program in qvinv qvchk qvgrp qvpo qvrpt qvstm qvub8 qvmkdb mkdemo; do
    grep -qx "$program" <<<"$targets" || { echo "FAIL: -DQV_TESTS=OFF does not build $program" >&2; exit 1; }
done
echo "PASS: without its tests the tree builds the programs and tools only"

# The set-up script's packages hold every command the tests and scripts run that the base system
# (the packages Debian marks essential or required) lacks; and a user who is not root and has no
# sudo is told what to install and how, and the set-up stops there.
#   setup_packages.sh SOURCE_DIR
set -euo pipefail
source=$1
cd "$source"
if ! command -v dpkg >/dev/null 2>&1; then
    echo "SKIP: not a Debian system"
    exit 77
fi
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}

mapfile -t packages < <(scripts/setup --packages)

# The shell scripts: scripts/, CI and every *.sh of the tree.
scripts=(scripts/* .ci/run)
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t -O ${#scripts[@]} scripts < <(git ls-files -co --exclude-standard '*.sh')
else
    mapfile -t -O ${#scripts[@]} scripts < <(find . -path ./build -prune -o -name '*.sh' -print)
fi

# The first word of every command of the scripts, after assignments and the words that lead one
# in; the words the tests' CMake files run (add_test COMMAND); the programs the C++ tests and
# benches start through the shell or exec.
command_words() {
    # Comments, quoted texts without a command in them, then one command a line.
    perl -ne 's/(^|\s)#.*//; s/'"'"'[^'"'"']*'"'"'//g; s/"((?:[^"\\]|\\.)*)"/index($1, "\$(") < 0 ? "" : $1/ge; print' "$@" |
        sed -E 's/(\|\||&&|[|;(`{]|\$\()/\n/g' |
        sed -E 's/^[[:space:]]*((then|do|else|elif|if|while|until|exec|command|time|!|local|export)[[:space:]]+)*//' |
        sed -E "s/^([A-Za-z_][A-Za-z0-9_]*=(\"[^\"]*\"|'[^']*'|[^[:space:]]*)([[:space:]]+|$))*//" |
        grep -oE '^[A-Za-z][A-Za-z0-9_.+-]*' || true
}
{
    command_words "${scripts[@]}"
    grep -rhoE --include=CMakeLists.txt 'COMMAND[[:space:]]+[A-Za-z][A-Za-z0-9_.+-]*' . |
        sed -E 's/^COMMAND[[:space:]]+//'
    grep -rhoE --include='*.cpp' '(system|popen|execlp|execvp)\("[A-Za-z][A-Za-z0-9_.+-]*' . |
        sed -E 's/.*\("//'
} | sort -u > "${TMPDIR:-/tmp}/qv-words.$$"
mapfile -t words < "${TMPDIR:-/tmp}/qv-words.$$"
rm -f "${TMPDIR:-/tmp}/qv-words.$$"
# The scripts' own functions are no commands.
mapfile -t functions < <(grep -hoE '^[[:space:]]*[A-Za-z_][A-Za-z0-9_]*\(\)' "${scripts[@]}" | tr -d ' ()')

in_list() {
    local p
    for p in "${packages[@]}"; do [ "${p%%:*}" = "$1" ] && return 0; done
    return 1
}
base_package() {
    local fields
    fields=$(dpkg-query -W -f='${Essential} ${Priority}' "$1" 2>/dev/null) || return 1
    case $fields in yes\ * | *required) return 0 ;; esac
    return 1
}

# Run only where present: scripts/setup asks for sudo when it is there.
optional=" sudo "
# Each command found on this machine, with the files that may stand for it in a package: its own
# name first (a link such as g++ belongs to the package that names the tool), then the file it
# leads to; /bin and /usr/bin are one directory. The project's own programs are not on the PATH.
declare -A candidates
found=()
for word in "${words[@]}"; do
    case $optional in *" $word "*) continue ;; esac
    case " ${functions[*]} " in *" $word "*) continue ;; esac
    case $(bash --norc -c "type -t '$word'" 2>/dev/null) in builtin | keyword) continue ;; esac
    path=$(bash --norc -c "type -P '$word'" 2>/dev/null) || continue
    real=$(readlink -f "$path")
    name=${real##*/}
    candidates[$word]="$path /usr/bin/$word /bin/$word $real /usr/bin/$name /bin/$name /usr/sbin/$name /sbin/$name"
    found+=("$word")
done
[ ${#found[@]} -gt 10 ] || fail "only ${#found[@]} commands were found in the scripts"

# One look-up for all: "pkg1, pkg2: /path" for each file a package holds.
declare -A owner_of
# shellcheck disable=SC2046
while IFS= read -r line; do
    case $line in diversion*) continue ;; esac
    owner_of[${line#*: }]=$(tr -d ',' <<<"${line%%: *}")
done < <(dpkg -S $(printf '%s\n' "${candidates[@]}" | tr ' ' '\n' | sort -u) 2>/dev/null || true)

for word in "${found[@]}"; do
    owners=()
    for c in ${candidates[$word]}; do
        [ -n "${owner_of[$c]:-}" ] && owners+=(${owner_of[$c]})
    done
    if [ ${#owners[@]} -eq 0 ]; then
        fail "'$word' comes from no Debian package"
        continue
    fi
    ok=0
    for owner in "${owners[@]}"; do
        owner=${owner%%:*}
        if in_list "$owner" || base_package "$owner"; then ok=1; fi
    done
    [ $ok -eq 1 ] || fail "'$word' comes from $(printf '%s\n' "${owners[@]}" | sort -u | tr '\n' ' '), which scripts/setup does not install"
done

# Not root, no sudo, a package missing: the set-up says what to install and stops before the build.
stub=$(mktemp -d "${TMPDIR:-/tmp}/qv-setup.XXXXXX")
trap 'rm -rf "$stub"' EXIT
for tool in bash dirname grep printf locale; do ln -s "$(command -v "$tool")" "$stub/$tool"; done
printf '#!/bin/sh\necho 1000\n' > "$stub/id"
printf '#!/bin/sh\nexit 1\n' > "$stub/dpkg-query"
printf '#!/bin/sh\ntouch "%s/built"\n' "$stub" > "$stub/cmake"
chmod +x "$stub/id" "$stub/dpkg-query" "$stub/cmake"
if out=$(PATH=$stub "$stub/bash" scripts/setup "$stub/build" 2>&1); then
    fail "the set-up went on without the packages"
fi
grep -qF "apt-get install -y ${packages[*]}" <<<"$out" ||
    fail "the set-up did not say what to install and how: $out"
grep -qF "no sudo" <<<"$out" || fail "the set-up did not say that there is no sudo: $out"
[ ! -e "$stub/built" ] || fail "the set-up ran the build without its packages"

[ $status -eq 0 ] && echo "PASS: ${#found[@]} commands, each from the base system or scripts/setup's packages"
exit $status

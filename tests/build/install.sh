# Installs the build into a temporary prefix and makes a database with the installed qvmkdb and
# the schema installed beside it.
#   install.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1 build=$2
prefix=$(mktemp -d "${TMPDIR:-/tmp}/qv-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
for program in qvinv qvchk qvgrp qvpo qvrpt qvstm qvub8 qvmkdb; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program was not installed"
done
share=$prefix/share/quorvane
[ -f "$share/schema.sql" ] || fail "share/quorvane/schema.sql was not installed"
for file in APMAIN.frm APINVQBE.frm APUB8WIN.frm OD_VIEW.HLP QV_XXX.HLP PRN_CODE.SET; do
    [ -f "$share/frm/$file" ] || fail "share/quorvane/frm/$file was not installed"
done

# The installed schema, not the one of the build or source tree, makes the database: a table
# added to the installed copy only must be there.
printf '\nCREATE TABLE install_probe (n INTEGER);\n' >> "$share/schema.sql"
(cd "$prefix" && bin/qvmkdb quorvane.db) || fail "the installed qvmkdb could not make a database"
[ -s "$prefix/quorvane.db" ] || fail "no database was made"
grep -aq "install_probe" "$prefix/quorvane.db" || fail "qvmkdb did not read the installed schema"
grep -aq "users_def" "$prefix/quorvane.db" || fail "the database lacks the installation's tables"
echo "PASS: the installation holds the programs, the schema and \\QV\\FRM; its qvmkdb makes a database"

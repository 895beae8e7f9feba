#!/usr/bin/env bash
# The demo installation's database is a plain SQLite file: the sqlite3 shell opens it, finds it
# sound, and reads what the installation stored through the SQL client (users, documents, the
# catalogue) in the forms the client stores them (CHAR without trailing blanks, DATE as a day
# number from 31 December 1899). The schema command qvmkdb is on the PATH that env.sh sets.
set -euo pipefail
. "${QV_E2E_LIB:-$(dirname "$0")/lib.sh}"
e2e_make_demo
db=$E2E_DEMO/quorvane.db

ask() { sqlite3 -batch -noheader "$db" "$1"; }
expect() {  # expect QUERY WANTED
    local got
    got=$(ask "$1")
    [ "$got" = "$2" ] || e2e_fail "sqlite3: $1 gave '$got', wanted '$2'"
}

found=$(cd "$E2E_DEMO" && . ./env.sh && command -v qvmkdb) ||
    e2e_fail "qvmkdb is not on the PATH that env.sh sets"
[ "$found" -ef "$QV_BUILD_DIR/bin/qvmkdb" ] || e2e_fail "env.sh finds qvmkdb as $found"

expect "pragma integrity_check;" "ok"
expect "select user_fname || '|' || user_lname || '|' || status from users_def order by user_seq;" \
       $'DEMO|USER|A\nIDLE|USER|I\nGUEST|USER|A'
expect "select distinct collength from syscolumns where colname = 'field_heading';" "20"
expect "select count(*) > 250 from invoice where app_seq = 1;" "1"
# No CHAR value keeps trailing blanks; dates are day numbers (1 = 1 January 1900).
expect "select count(*) from invoice where number like '% ' or cust_name like '% ';" "0"
expect "select count(*) from invoice where typeof(inv_date) not in ('integer', 'null');" "0"
expect "select min(inv_date) > 0 from invoice;" "1"
echo "PASS: qvmkdb is on the demo's PATH; the database opens in the sqlite3 shell and holds the installation's rows"

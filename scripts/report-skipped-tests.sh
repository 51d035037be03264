#!/bin/sh
# Lists the tests of the last ctest run in the build folder given that skipped, each with
# the reason it printed, so that a run with skipped tests does not look like a full one.
# Reads ctest's log (Testing/Temporary/LastTest.log); prints nothing when no test skipped.
LOG=${1:?usage: report-skipped-tests.sh BUILD-DIR}/Testing/Temporary/LastTest.log
[ -f "$LOG" ] || exit 0
awk -v build="$1" '
  /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); reason = ""; skipped = 0 }
  /: Skipped$/ { skipped = 1; getline reason; next }
  /^Skip regular expression found/ && skipped { found[++count] = name ": " reason }
  END {
    if (count == 0) exit 0
    print ""
    print "*** " count " test(s) of " build " SKIPPED; they checked nothing:"
    for (i = 1; i <= count; ++i) print "    " found[i]
    print ""
  }' "$LOG"

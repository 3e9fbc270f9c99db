# Shared by the suite scripts: record this suite's counts for scripts/test.
# usage: record PASSED FAILED
record() {
  echo "$1 $2" > "${DOVREL_RESULTS:?run suites through scripts/test}/${DOVREL_SUITE:?}"
  echo "[$DOVREL_SUITE] $1 passed, $2 failed"
}

# Shared by the suite scripts: record this suite's counts, and the names of
# the tests that failed, for scripts/test.

# How many processors the suites may keep busy (scripts/test gives a suite that runs beside the
# others a share). Builds use them all; test runners that start browsers or the real program use
# a share of them (see each suite), so that on two cores every suite runs as it always did and a
# larger machine shortens the run without crowding it.
DOVREL_CORES=${DOVREL_CORES:-$(nproc 2>/dev/null || echo 2)}
[ "$DOVREL_CORES" -ge 2 ] 2>/dev/null || DOVREL_CORES=2

# usage: record PASSED FAILED
record() {
  echo "$1 $2" > "${DOVREL_RESULTS:?run suites through scripts/test}/${DOVREL_SUITE:?}"
  echo "[$DOVREL_SUITE] $1 passed, $2 failed"
}

# usage: failed_test NAME...
# Names a failed test, so that the last lines of a long run still say which.
failed_test() {
  printf '%s\n' "$@" >> "${DOVREL_RESULTS:?}/${DOVREL_SUITE:?}.failed"
}

# usage: vitest_counts REPORT.json
# Prints "PASSED FAILED" from a Vitest JSON report and names its failed tests.
vitest_counts() {
  node -e '
const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
const path = require("path");
const names = [];
for (const file of r.testResults || []) {
  const where = path.relative(process.cwd(), file.name || "");
  for (const test of file.assertionResults || [])
    if (test.status === "failed") {
      // Why, so that a kept tail of the output says it: the message, then the first place in
      // the code of this project (frames in node_modules say little).
      const lines = (test.failureMessages || []).join("\n").replace(/\x1b\[[0-9;]*m/g, "").split("\n")
        .map((l) => l.trim()).filter(Boolean);
      const message = lines.filter((l) => !l.startsWith("at ")).slice(0, 3);
      const own = lines.find((l) => l.startsWith("at ") && !l.includes("node_modules"));
      const why = [...message, ...(own ? [own] : [])].join(" | ").slice(0, 400);
      names.push(`${where}: ${test.fullName}${why ? ` -- ${why}` : ""}`);
    }
  if (file.status === "failed" && !(file.assertionResults || []).some((t) => t.status === "failed"))
    names.push(`${where}: ${(file.message || "failed to run").split("\n")[0]}`);
}
if (names.length) require("fs").appendFileSync(process.argv[2], names.join("\n") + "\n");
console.log(r.numPassedTests, r.numFailedTests + (r.success || r.numFailedTests ? 0 : 1));
' "$1" "${DOVREL_RESULTS:?}/${DOVREL_SUITE:?}.failed" 2>/dev/null || {
    failed_test "the Vitest report $1 could not be read"
    echo "0 1"
  }
}

# usage: wait_out_midnight MINUTES
# Tests that start the real program take today's date once, as the program does at its start; a
# run that crosses midnight would compare days that differ by one. Started less than MINUTES
# before local midnight, a suite waits until the new day has begun.
wait_out_midnight() {
  local now left h m s
  now=$(date +%H:%M:%S)
  IFS=: read -r h m s <<<"$now"
  left=$((86400 - (10#$h * 3600 + 10#$m * 60 + 10#$s)))
  if [ "$left" -lt $(($1 * 60)) ]; then
    echo "[$DOVREL_SUITE] it is $now: waiting $((left + 2)) s for the new day, so that no test crosses midnight"
    sleep $((left + 2))
  fi
}

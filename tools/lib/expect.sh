# The PASS/FAIL lines and counts of the tools' checks (check-resources.sh, check-package.sh).
# Sourced; the script ends with expect_summary, which prints "N passed, N failed" and returns 1
# when a check failed.
passed=0
failed=0

# expect_eq WHAT EXPECTED SEEN
expect_eq() {
  if [ "$2" == "$3" ]; then
    passed=$((passed + 1))
    echo "PASS  $1: $3"
  else
    failed=$((failed + 1))
    echo "FAIL  $1: expected \"$2\", saw \"$3\""
  fi
}

expect_summary() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

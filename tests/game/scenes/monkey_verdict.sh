# Sourced by the monkey run scripts after the game ran: passes when it exited 0 ($status) with its
# report for $frames frames and seed $seed in $work/out, and the sanitizers said nothing in $work/err.
# $name names the script in its messages.
failed=0
if [ "$status" -ne 0 ]; then
  echo "$name: the game exited with $status" >&2
  failed=1
fi
if ! grep -q "^monkey: $frames frames, seed $seed:" "$work/out"; then
  echo "$name: no monkey report on stdout" >&2
  failed=1
fi
if grep -q -e "Sanitizer" -e "runtime error" "$work/err"; then
  echo "$name: the sanitizers reported a problem" >&2
  failed=1
fi
if [ "$failed" -ne 0 ]; then
  echo "--- stdout" >&2
  cat "$work/out" >&2
  echo "--- stderr (last 80 lines)" >&2
  tail -n 80 "$work/err" >&2
  exit 1
fi
cat "$work/out"

# The helpers of the comparison scripts in bench/: timing, side-by-side ratios, checks and
# the report lines. Sourced; expects $runs (how many alternating runs a ratio takes), and
# takes $cpu_time: when set, the path of the cpu_time program, whose processor time the
# ratios then compare instead of the wall time.

# seconds CMD...: the time of one run in nanoseconds, output to /dev/null: the wall time,
# or the processor time of CMD and its children where $cpu_time is set.
seconds() {
  if [ -n "${cpu_time:-}" ]; then
    "$cpu_time" "$@"
    return
  fi
  local start end
  start=$(date +%s%N)
  "$@" > /dev/null
  end=$(date +%s%N)
  echo "$(( end - start ))"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# ratio A_CMD -- B_CMD: runs A and B alternately; prints the median of time(B) / time(A).
ratio() {
  local a=() b=() ratios=() i
  while [ "$1" != "--" ]; do a+=("$1"); shift; done
  shift
  b=("$@")
  for ((i = 0; i < runs; i++)); do
    local ta tb
    ta=$(seconds "${a[@]}")
    tb=$(seconds "${b[@]}")
    ratios+=("$(echo "scale=3; $tb / $ta" | bc)")
  done
  printf '%s\n' "${ratios[@]}" | median
}

# net_ratio A0 A B0 B: for commands that take little time beside starting their process:
# runs the four shell commands alternately and prints two medians, of time(B) / time(A)
# and of (time(B) - time(B0)) / (time(A) - time(A0)), where A0 and B0 are A and B doing
# no work (the same programs and pipes, started on nothing).
net_ratio() {
  local raws=() nets=() i
  for ((i = 0; i < runs; i++)); do
    local ta0 ta tb0 tb
    ta0=$(seconds sh -c "$1")
    ta=$(seconds sh -c "$2")
    tb0=$(seconds sh -c "$3")
    tb=$(seconds sh -c "$4")
    raws+=("$(echo "scale=3; $tb / $ta" | bc)")
    nets+=("$(echo "scale=3; ($tb - $tb0) / ($ta - $ta0)" | bc)")
  done
  echo "$(printf '%s\n' "${raws[@]}" | median)x $(printf '%s\n' "${nets[@]}" | median)x"
}

# peak_mib CMD...: the largest resident memory of one run of CMD, in MiB (output to
# /dev/null). For a pipeline, run it through sh -c with /usr/bin/time inside.
peak_mib() {
  local file
  file=$(mktemp)
  /usr/bin/time -f %M -o "$file" "$@" > /dev/null 2>&1 || true
  echo $(( $(tail -1 "$file") / 1024 ))
  rm -f "$file"
}

# pipe_peak_mib CMD REST: the largest resident memory, in MiB, of CMD (a shell command)
# whose output goes into the shell command REST ("head -c 4096").
pipe_peak_mib() {
  local file
  file=$(mktemp)
  sh -c "/usr/bin/time -f %M -o '$file' $1 | $2 > /dev/null" 2> /dev/null || true
  echo $(( $(tail -1 "$file") / 1024 ))
  rm -f "$file"
}

# check DESCRIPTION CMD...: "ok" when the command succeeds, else "FAILED: DESCRIPTION".
check() {
  local what="$1"
  shift
  if "$@" > /dev/null 2>&1; then echo "ok, $what"; else echo "FAILED: $what"; fi
}

line() { printf '%-48s %10s  %-14s %s\n' "$1" "$2" "$3" "$4"; }

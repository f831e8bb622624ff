#!/usr/bin/env bash
# tests/powercut/PowerCut.sh SESSION CLI SHUTDOWN WORK: cuts the power at every mutating
# system call of a window's edit-and-save session (karometto-edit-session) and of
# `karometto-cli add`, on an ext4 file system in a loop-mounted image:
#
#   1. the program is stopped just before its k-th call that changes a file (write,
#      pwrite64, ftruncate, fsync, fdatasync, fchmod, fchown, rename(at)(2), link(at),
#      unlink(at), and openat with O_CREAT), by strace's fault injection (the call fails
#      and SIGKILL follows);
#   2. the file system is shut down without flushing anything, not even its journal
#      (EXT4_IOC_SHUTDOWN, NOLOGFLUSH), unmounted and mounted again;
#   3. the next opener must find the data file whole, holding every step that the program
#      reported done, and perhaps the one it was making.
#
# Then the same calls fail one at a time with ENOSPC (EIO for the syncs), the program going
# on and trying a failed step once more as a user would; the power is cut after it ends.
#
# Runs when KAROMETTO_POWERCUT is set. Needs root (mount), strace, mkfs.ext4 and a loop
# device; exits 77 (skipped) without them.
# WORK is a folder of its own (emptied). Prints the number of cut points of each kind.
set -uo pipefail
if [[ $# -ne 4 ]]; then
  echo "usage: $0 SESSION CLI SHUTDOWN WORK" >&2
  exit 2
fi
session=$1 cli=$2 shutdown=$3 work=$4
skip() {
  echo "PowerCut: skipped: $*"
  exit 77
}
# Some 300 runs, each with a mount: two minutes on an idle machine, far more on a busy one. So
# it runs where asked (.ci/run asks once, on the release build).
[[ -n ${KAROMETTO_POWERCUT:-} ]] || skip "set KAROMETTO_POWERCUT=1 to run it"
[[ $(id -u) -eq 0 ]] || skip "mounting a file system needs root"
for tool in strace mkfs.ext4 mount umount; do
  command -v "$tool" > /dev/null || skip "no $tool"
done

mnt="$work/mnt"
# The images live in memory where the system has it (their syncs cost nothing there; what
# the cut drops is what ext4 had not written to them).
images=$(mktemp -d "$([[ -d /dev/shm ]] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/karometto-powercut-XXXXXX")
cleanup() {
  mountpoint -q "$mnt" && umount "$mnt"
  rm -rf "$work" "$images"
}
trap cleanup EXIT
rm -rf "$work"
mkdir -p "$mnt"
base="$images/base.img" image="$images/image.img"
truncate -s 32M "$base"
mkfs.ext4 -q -F "$base" || skip "mkfs.ext4 failed"
mount -o loop "$base" "$mnt" 2> /dev/null || skip "cannot mount a loop device here"
"$session" make "$mnt/Ormel.dat" || exit 1
printf 'first typed' > "$work/input"
umount "$mnt"

calls="write,pwrite64,ftruncate,fsync,fdatasync,fchmod,fchown,rename,renameat,renameat2,link,linkat,unlink,unlinkat,openat"

# run NAME [STRACE OPTION]...: runs the window's session, or an add of the same block as
# its first step (which `check` therefore judges alike), under strace; the steps reported
# done go to $work/acks.
run() {
  local name=$1
  shift
  # In a subshell of its own, which keeps to itself that the program was killed.
  if [[ $name == window ]]; then
    (strace -f -qq "$@" -- "$session" run "$mnt/Ormel.dat" > "$work/acks" 2> "$work/errors") 2> /dev/null
  elif (strace -f -qq "$@" -- "$cli" add --at 0 -c c1 "$mnt/Ormel.dat" "$work/input" > /dev/null 2> "$work/errors") 2> /dev/null; then
    echo "ack 1" > "$work/acks"
  fi
}

# cut_points NAME: the program's calls that change files, one "syscall ordinal" line each,
# the ordinal counted per system call as strace counts for its injection.
cut_points() {
  cp --sparse=always "$base" "$image"
  mount -o loop "$image" "$mnt"
  : > "$work/acks"
  run "$1" -o "$work/trace" -e trace="$calls"
  umount "$mnt"
  awk '{
      line = $0; sub(/^[0-9]+ +/, "", line)
      name = line; sub(/\(.*/, "", name)
      count[name]++
      if (name == "openat" && line !~ /O_CREAT/) next
      print name, count[name]
    }' "$work/trace"
}

# try NAME SYSCALL ORDINAL INJECTION: runs NAME once with the injection, cuts the power,
# and checks what the next opener finds.
try() {
  cp --sparse=always "$base" "$image"
  mount -o loop "$image" "$mnt" || return 1
  : > "$work/acks"
  # strace tampers only with calls that it traces.
  run "$1" -o "$work/injected" -e trace="$2" -e inject="$2:$4:when=$3"
  if ! grep -q 'INJECTED\|killed by SIGKILL' "$work/injected"; then
    echo "PowerCut: $1, $4 at $2 #$3: the call was never made" >&2
    umount "$mnt"
    return 1
  fi
  "$shutdown" "$mnt" || return 1
  umount "$mnt" && mount -o loop "$image" "$mnt" || return 1
  local acked
  acked=$(grep -c '^ack' "$work/acks")
  if ! "$session" check "$mnt/Ormel.dat" "$acked" 2> "$work/check"; then
    echo "PowerCut: $1, $4 at $2 #$3 after $acked steps: $(cat "$work/check")" >&2
    sed 's/^/  /' "$work/errors" >&2
    umount "$mnt"
    return 1
  fi
  umount "$mnt"
}

# KAROMETTO_POWERCUT_SECONDS bounds the time given to each program's points (unset: no
# bound). The points are then taken spread out, every eighth first, then those between,
# so that a bounded run still cuts all through the program; the count of points not
# reached is printed.
budget=${KAROMETTO_POWERCUT_SECONDS:-0}
spread() {
  local stride=8 first i
  for ((first = 0; first < stride; first++)); do
    for ((i = first; i < $1; i += stride)); do echo "$i"; done
  done
}
failed=0
for name in window add; do
  mapfile -t points < <(cut_points "$name")
  cuts=0 faults=0 started=$SECONDS
  for i in $(spread "${#points[@]}"); do
    if ((budget > 0 && SECONDS - started >= budget)); then
      echo "PowerCut: $name: $((${#points[@]} - cuts)) of ${#points[@]} cut points not reached in ${budget} s"
      break
    fi
    point=${points[$i]}
    read -r syscall ordinal <<< "$point"
    try "$name" "$syscall" "$ordinal" "error=EIO:signal=KILL" || failed=$((failed + 1))
    cuts=$((cuts + 1))
    case $syscall in
      fsync | fdatasync) error=EIO ;;
      *) error=ENOSPC ;;
    esac
    try "$name" "$syscall" "$ordinal" "error=$error" || failed=$((failed + 1))
    faults=$((faults + 1))
  done
  echo "PowerCut: $name: $cuts cut points, $faults failed calls"
done
echo "PowerCut: $failed failures"
[[ $failed -eq 0 ]]

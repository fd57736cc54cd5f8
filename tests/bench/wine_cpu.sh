# shellcheck shell=bash disable=SC2034 # CPU_MS is the sourcing script's
# Sourced by the Wine benchmarks once the prefix's server and the X server run
# (wine_start): the CPU time of one run of a Windows program, its processes
# and what the Wine and X servers used meanwhile, which other load on the
# machine sways far less than wall-clock time. Needs WORK and WINEPREFIX.

# The Wine server of this prefix (its folder is named after the prefix's
# device and inode) and our X server: each run adds to their CPU time.
# shellcheck disable=SC2046,SC2183 # stat's two numbers are printf's two arguments
server_dir=$(printf 'server-%x-%x' $(stat -c '%d %i' "$WINEPREFIX"))
servers=()
for pid in $(pgrep -x 'wineserver(32|64)?' || true); do
  case $(readlink "/proc/$pid/cwd") in */"$server_dir") servers+=("$pid") ;; esac
done
for pid in $(pgrep -x Xvfb || true); do
  [ "$(ps -o ppid= -p "$pid" | tr -d ' ')" = "$PPID" ] && servers+=("$pid")
done
ticks=$(getconf CLK_TCK)
servers_cpu_ms() {
  local total=0 pid
  for pid in "${servers[@]}"; do total=$((total + $(awk '{print $14 + $15}' "/proc/$pid/stat"))); done
  echo $((total * 1000 / ticks))
}
PERF=$(command -v perf || true)
if [ -n "$PERF" ] && ! "$PERF" stat -e task-clock -o /dev/null true 2>/dev/null; then PERF=""; fi

# cpu_wine OUTPUT PROGRAM ARGS...: runs the Windows PROGRAM, its output into
# OUTPUT; sets CPU_MS to the CPU time of its processes (perf stat's task-clock
# over wine and its children) and of the servers meanwhile, empty without perf.
cpu_wine() {
  local output=$1 before status=0
  shift
  before=$(servers_cpu_ms)
  if [ -n "$PERF" ]; then
    "$PERF" stat -x, -e task-clock -o "$WORK/perf.txt" -- wine "$@" </dev/null >"$output" 2>&1 || status=$?
    CPU_MS=$(($(awk -F, '$3 == "task-clock" {printf "%d", $1}' "$WORK/perf.txt") + $(servers_cpu_ms) - before))
  else
    wine "$@" </dev/null >"$output" 2>&1 || status=$?
    CPU_MS=""
  fi
  return "$status"
}

#!/usr/bin/env bash
# What the run commands (run.sh, run-sample.sh) share; sourced from the
# clone's top folder once QUORVEL_WINEPREFIX names the run's Wine prefix.
# When the run ends, however it ends (its launcher closed, Ctrl-C, a step
# that failed), the steps given to run_at_end run, last given first, and then
# every process of the run's prefix ends: the launcher, its temporary copy,
# the game, Wine's services and its server. Nothing of the run stays.
#
#   run_build TARGET...   builds what is missing (configures a first build),
#                         telling its progress when it takes a while
#   run_at_end COMMAND    a step for the run's end (a string, evaluated)
#   run_wait COMMAND...   runs COMMAND and returns its status
#   run_step NAME         marks the end of a step, for the start's timing
#                         (bench/app/run_command_bench.sh): "NAME seconds"
#                         into the file QUORVEL_RUN_STEPS names, when set

build=${QUORVEL_BUILD_DIR:-build}
source "$(dirname "${BASH_SOURCE[0]}")/progress.sh"

run_step() {
  [ -z "${QUORVEL_RUN_STEPS:-}" ] || echo "$1 $EPOCHREALTIME" >>"$QUORVEL_RUN_STEPS"
}

run_build() {
  if [ ! -f "$build/build.ninja" ]; then
    echo "run: a first build; it takes some minutes, and tells how far it got"
    bash scripts/setup-host.sh
    local prefix
    prefix=$(bash scripts/build-deps.sh | tail -n 1)
    echo "run: configuring the build in $build"
    mkdir -p "$build"
    progress_run configure "$build/configure.log" cmake -G Ninja -S . -B "$build" \
      -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
      -DQUORVEL_DEPS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release
  fi
  # cmake and ninja take seconds on a loaded machine to find nothing to do:
  # they run only when a file or folder of the clone (a removed file changes
  # its folder) or the build's set-up changed since the last build of these
  # targets began. Like ninja, this goes by times: a file put back with an
  # older time (cp -p, tar) is not seen.
  local stamp=$build/.run-built-$(IFS=_; echo "$*")
  if [ -f "$stamp" ] && ! run_changed_since "$stamp"; then
    return 0
  fi
  touch "$stamp.new"
  # Its progress when it takes a while; its errors when it fails.
  progress_run build "$build/run-build.log" cmake --build "$build" --target "$@" || return 1
  mv "$stamp.new" "$stamp"
}

# True when something the build reads is newer than the file $1: the clone's
# files but for its build trees, run folders and git's own.
run_changed_since() {
  local top entries=()
  for top in * .[!.]*; do
    case "$top" in .git | run | "${QUORVEL_RUN_DIR:-run}") continue ;; esac
    [ -e "$top" ] && [ ! -f "$top/CMakeCache.txt" ] && entries+=("$top")
  done
  [ -n "$(find "${entries[@]}" "$build/build.ninja" "$build/CMakeCache.txt" \
            -newer "$1" -print -quit 2>/dev/null)" ]
}

run_end_steps=()
run_at_end() { run_end_steps+=("$1"); }

run_end() {
  trap - EXIT INT TERM
  local i
  for ((i = ${#run_end_steps[@]} - 1; i >= 0; i--)); do
    eval "${run_end_steps[i]}" >/dev/null 2>&1 || true
  done
  # Wine takes absolute prefixes only; -w: the server (and so every process
  # it served) is gone when the run command returns.
  if [ -n "${QUORVEL_WINEPREFIX:-}" ] && [ -d "$QUORVEL_WINEPREFIX" ]; then
    WINEPREFIX=$(cd "$QUORVEL_WINEPREFIX" && pwd) wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX=$(cd "$QUORVEL_WINEPREFIX" && pwd) wineserver -w >/dev/null 2>&1 || true
  fi
}
trap run_end EXIT
trap 'echo "stopping" >&2; exit 130' INT TERM

# In the background, so that Ctrl-C reaches the trap at once (bash runs a
# trap only once a foreground child has ended, and a launcher hidden in the
# tray may never end).
run_wait() {
  "$@" </dev/null &
  local pid=$! status=0
  wait "$pid" || status=$?
  return "$status"
}

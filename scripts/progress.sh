# Long set-up steps told as they go, on standard error, a line every so
# often instead of thousands (sourced).
#
#   progress_run LABEL LOG COMMAND...
#       runs COMMAND with its output in the file LOG, and its progress as
#       "LABEL: D of T steps (P%)" from ninja's status lines, or else
#       "LABEL: N files compiled" from make's compiler lines, or what cmake
#       is configuring: at each tenth of a build of 50 steps or more, and,
#       while its output goes on, at least every QUORVEL_PROGRESS_SECONDS
#       (15) seconds. A small build that ends within that says nothing. When
#       COMMAND fails, the end of its output but for the status lines goes
#       to standard error. COMMAND's status.
#   progress_apt LABEL COMMAND...
#       the same for apt-get COMMAND: its status channel turned into
#       "LABEL: P% (what)" lines, at each tenth and at least as often.

progress_run() {
  local - label=$1 log=$2
  shift 2
  set -o pipefail
  local status=0
  "$@" </dev/null 2>&1 | progress_lines "$label" >"$log" || status=$?
  if [ "$status" != 0 ]; then
    grep -Ev '^\[[0-9]+/[0-9]+\] ' "$log" | tail -n 100 >&2
    echo "$label: failed; its whole output is in $log" >&2
  fi
  return "$status"
}

# Standard input to standard output, telling the progress it reads.
progress_lines() {
  local label=$1 every=${QUORVEL_PROGRESS_SECONDS:-15}
  local line done=0 total=0 compiled=0 tenth=0 told=0 last=$SECONDS
  while IFS= read -r line; do
    printf '%s\n' "$line"
    if [[ $line =~ ^\[([0-9]+)/([0-9]+)\]\  ]]; then
      done=${BASH_REMATCH[1]} total=${BASH_REMATCH[2]}
      [ "$total" -gt 0 ] || continue
      if [ "$total" -ge 50 ] && [ "$told" = 0 ]; then
        echo "$label: $total steps" >&2
        told=1
      fi
      if { [ "$total" -ge 50 ] && [ $((done * 10 / total)) -gt "$tenth" ]; } ||
        [ $((SECONDS - last)) -ge "$every" ]; then
        tenth=$((done * 10 / total)) last=$SECONDS told=1
        echo "$label: $done of $total steps ($((done * 100 / total))%)" >&2
      fi
    elif [[ $line == *' -c '* ]]; then
      compiled=$((compiled + 1))
      if [ $((SECONDS - last)) -ge "$every" ]; then
        last=$SECONDS
        echo "$label: $compiled files compiled" >&2
      fi
    elif [[ $line == '-- '* ]] && [ $((SECONDS - last)) -ge "$every" ]; then
      # cmake's configuring has no steps: what it is at.
      last=$SECONDS
      echo "$label: ${line:3:100}" >&2
    fi
  done
}

progress_apt() {
  local - label=$1
  shift
  set -o pipefail
  # apt's status lines ("pmstatus:PACKAGE:PERCENT:WHAT") on descriptor 3,
  # its own output dropped; its errors stay on standard error.
  "$@" -o APT::Status-Fd=3 3>&1 >/dev/null | progress_apt_lines "$label"
}

progress_apt_lines() {
  local label=$1 every=${QUORVEL_PROGRESS_SECONDS:-15}
  local line kind phase= percent what tenth=-1 last=$SECONDS
  while IFS= read -r line; do
    IFS=: read -r kind _ percent what <<<"$line"
    case "$kind" in dlstatus | pmstatus) ;; *) continue ;; esac
    percent=${percent%%.*}
    [[ $percent =~ ^[0-9]+$ ]] || continue
    # The download, then the installation, each from 0 to 100.
    [ "$kind" = "$phase" ] || tenth=-1 phase=$kind
    if [ $((percent / 10)) -gt "$tenth" ] || [ $((SECONDS - last)) -ge "$every" ]; then
      tenth=$((percent / 10)) last=$SECONDS
      echo "$label: $percent% ($what)" >&2
    fi
  done
}

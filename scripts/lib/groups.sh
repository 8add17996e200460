# The groups of ./test and the summary at its end. Sourced by ./test:
#
#   group NAME COMMAND [ARG...]   runs one group: its output shown as it
#                                 comes and kept; its time, its status and
#                                 its skips noted. Its status is the
#                                 command's.
#   ctest_group NAME DIR [ARG...] a group of ctest in build directory DIR
#                                 (ctest's own arguments after it), with
#                                 every test ctest skipped as a skip line
#   groups_ctest NAME DIR [ARG...] the same as one step of a group
#   group_start NAME COMMAND [ARG...]
#                                 starts a group in the background, beside
#                                 the groups that follow; its output is
#                                 kept until group_end shows it
#   group_renice NAME NICENESS    sets the niceness of that group's every
#                                 process (where this user may: lowering
#                                 it takes root)
#   group_end NAME                waits for that group and notes it as
#                                 `group` does, its time from its start
#   skip GROUP WHAT REASON        a skip line, as any group prints one
#   groups_summary                the summary: each group with its time and
#                                 status, then every skip with its reason,
#                                 then the groups that failed; its status
#                                 is 1 when any did
#
# A skip is one line on standard output, "SKIP: GROUP: WHAT: REASON"; every
# such line a group prints is in the summary. A group whose parts run side
# by side (the browser engines) may give each part's result and time as
# lines "PART: NAME: ok|FAILED: SECONDS"; the summary lists them under it.
#
# Each group's processor time is noted too (user and system, of every
# process it started that ended), so that the summary shows where a slow
# machine's minutes go: a group that takes long with little of it is
# waiting, one whose time is its processors' is building or computing.
#
# The command's status is the group's. A function of several steps joins
# them with && (or checks each): `set -e` does not reach into a command run
# as a condition, as a group is when ./test goes on after it fails.

groups_names=()
groups_times=()
groups_cpus=()
groups_results=()
groups_log_dir=$(mktemp -d)
groups_started=$SECONDS
trap 'rm -rf "$groups_log_dir"' EXIT

skip() { echo "SKIP: $1: $2: $3"; }

# groups_timed FILE COMMAND [ARG...]: runs the command, then writes into
# FILE the processor seconds of this shell and its children that ended,
# from the builtin `times`, and returns the command's status. It runs in a
# subshell of its own (a group's pipeline, or in the background), so the
# times are the group's alone: a group that runs beside others is not
# counted in theirs.
groups_timed() {
    local file=$1 status=0
    shift
    "$@" || status=$?
    times >"$file.times"
    awk '{ for (i = 1; i <= 2; i++) { split($i, a, /[ms]/); t += a[1] * 60 + a[2] } }
         END { printf "%d\n", t }' "$file.times" >"$file"
    return "$status"
}
# The seconds FILE holds, 0 when there are none.
groups_cpu_of() { cat "$1" 2>/dev/null || echo 0; }

# Seconds as m:ss.
groups_clock() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }

group() {
    local name=$1 log start=$SECONDS status
    log=$(printf '%s/%03d.log' "$groups_log_dir" "${#groups_names[@]}")
    shift
    echo "=== $name"
    # The group's own output goes on as it comes; its status is its
    # command's, whatever this shell's settings.
    set +e
    groups_timed "$log.cpu" "$@" 2>&1 | tee "$log"
    status=${PIPESTATUS[0]}
    set -e
    groups_names+=("$name")
    groups_times+=($((SECONDS - start)))
    groups_cpus+=("$(groups_cpu_of "$log.cpu")")
    if [ "$status" -eq 0 ]; then groups_results+=(ok); else groups_results+=("FAILED (status $status)"); fi
    echo "=== $name: ${groups_results[-1]} in $(groups_clock "${groups_times[-1]}")"
    return "$status"
}

declare -A groups_bg_pid groups_bg_start groups_bg_out
group_start() {
    local name=$1
    shift
    groups_bg_out[$name]=$(mktemp -p "$groups_log_dir" background.XXXXXX)
    groups_bg_start[$name]=$SECONDS
    echo "=== $name: started, beside the groups that follow"
    groups_timed "${groups_bg_out[$name]}.cpu" "$@" >"${groups_bg_out[$name]}" 2>&1 &
    groups_bg_pid[$name]=$!
}
group_renice() {
    local root=${groups_bg_pid[$1]} pids
    # The group's processes as they stand, parents before their children:
    # a process started after the walk inherits its parent's new niceness.
    # Twice, for those started by a parent while the first walk was made.
    for _ in 1 2; do
        pids=$(ps -e -o pid=,ppid= | awk -v root="$root" '
            { kids[$2] = kids[$2] " " $1 }
            END { queue[1] = root; n = 1
                  for (i = 1; i <= n; i++) { print queue[i]; m = split(kids[queue[i]], k, " ")
                                             for (j = 1; j <= m; j++) queue[++n] = k[j] } }')
        # shellcheck disable=SC2086
        renice -n "$2" -p $pids >/dev/null 2>&1 || true
    done
}
group_end() {
    local name=$1 log status=0
    log=$(printf '%s/%03d.log' "$groups_log_dir" "${#groups_names[@]}")
    echo "=== $name"
    wait "${groups_bg_pid[$name]}" || status=$?
    cp "${groups_bg_out[$name]}" "$log"
    cat "$log"
    groups_names+=("$name")
    groups_times+=($((SECONDS - groups_bg_start[$name])))
    groups_cpus+=("$(groups_cpu_of "${groups_bg_out[$name]}.cpu")")
    if [ "$status" -eq 0 ]; then groups_results+=(ok); else groups_results+=("FAILED (status $status)"); fi
    echo "=== $name: ${groups_results[-1]} in $(groups_clock "${groups_times[-1]}") (from its start)"
    return "$status"
}

# ctest in DIR, then a skip line for each test it skipped, with the reason
# the test gave (GoogleTest's GTEST_SKIP message), from ctest's own log.
groups_ctest() {
    local group=$1 dir=$2 status=0
    shift 2
    (cd "$dir" && ctest "$@") || status=$?
    [ -f "$dir/Testing/Temporary/LastTest.log" ] &&
        awk -v group="$group" '
            /^[0-9]+\/[0-9]+ Test: / { name = substr($0, index($0, " Test: ") + 7); reason = ""; skipped = 0; next }
            /: Skipped$/ { skipped = 1; reason = ""; next }
            skipped && /^\[  SKIPPED \]/ { print "SKIP: " group ": " name ": " reason; skipped = 0; next }
            skipped { reason = reason (reason == "" ? "" : " ") $0; next }
            /^SKIP: / { print }
        ' "$dir/Testing/Temporary/LastTest.log"
    return "$status"
}
ctest_group() { group "$1" groups_ctest "$@"; }

groups_summary() {
    local i failed=() skips
    echo
    groups_timed "$groups_log_dir/all.cpu" true
    echo "=== Summary of ./test: $(groups_clock $((SECONDS - groups_started))) in all," \
        "$(groups_clock "$(groups_cpu_of "$groups_log_dir/all.cpu")") of processor time"
    printf '  %-46s %7s %9s\n' "group" "time" "processor"
    for i in "${!groups_names[@]}"; do
        printf '  %-46s %7s %9s  %s\n' "${groups_names[i]}" "$(groups_clock "${groups_times[i]}")" \
            "$(groups_clock "${groups_cpus[i]}")" "${groups_results[i]}"
        while IFS=: read -r _ part result seconds; do
            printf '    %-44s %7s %9s  %s\n' "${part# }" "$(groups_clock "${seconds# }")" "" "${result# }"
        done < <(grep '^PART: ' "$(printf '%s/%03d.log' "$groups_log_dir" "$i")" 2>/dev/null || true)
        [ "${groups_results[i]}" = ok ] || failed+=("${groups_names[i]}")
    done
    skips=$(cat "$groups_log_dir"/*.log 2>/dev/null | grep '^SKIP: ' || true)
    if [ -n "$skips" ]; then
        echo "  Skipped:"
        sed 's/^SKIP: /    /' <<<"$skips"
    else
        echo "  Nothing was skipped."
    fi
    if [ ${#failed[@]} -gt 0 ]; then
        echo "  FAILED: $(printf '%s, ' "${failed[@]}" | sed 's/, $//')"
        return 1
    fi
    echo "  Every group passed."
}

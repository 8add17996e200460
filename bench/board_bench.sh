#!/usr/bin/env bash
# The hall of fame's server under wrk: the board (GET) on 2 cores with
# SQLite, verified submissions on one core, and submissions with
# PostgreSQL from one and from two server processes. Each figure with its
# ratio to its goal. bench/board_bench.sh [BUILD_DIR] (a Release build
# with the tests, for the replays the submissions send).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/board-bench}
if [ $# -eq 0 ]; then
  VK_TARGETS="vindkampen-board vk_board_make_replays" "$top/scripts/build" board-bench -DVK_WINDOW=OFF -DVK_BOARD=ON
fi
server="$build/board/vindkampen-board"
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
# The processors to use (VK_BENCH_CPUS="2 3 4 5 6 7", all by default): the
# first two for the servers, the rest for wrk.
read -ra cpus <<<"${VK_BENCH_CPUS:-$(seq -s ' ' 0 $(($(nproc) - 1)))}"
[ "${#cpus[@]}" -ge 6 ] || { echo "the benchmark wants 6 processors: 2 for the server, the rest for wrk" >&2; exit 1; }
one_cpu=${cpus[0]} two_cpus="${cpus[0]},${cpus[1]}"
load_cpus=$(IFS=,; echo "${cpus[*]:2}")

"$build/tests/board/vk_board_make_replays" "$work" 100 >/dev/null
cat >"$work/post.lua" <<LUA
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/octet-stream"
local f = io.open("$work/0.vkr", "rb"); wrk.body = f:read("*a"); f:close()
LUA

start() {  # start CORES PORT DATABASE
  taskset -c "$1" "$server" --listen "127.0.0.1:$2" --database "$3" --threads "${BOARD_THREADS:-72}" --quiet \
    --submissions-per-minute 0 & pids+=($!)
  for _ in $(seq 100); do curl -fs "127.0.0.1:$2/healthz" >/dev/null && return; sleep 0.05; done
  echo "the board on port $2 did not start" >&2; exit 1
}
rate() { awk '/Requests\/sec/ {print $2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

start "$two_cpus" 18101 "sqlite:$work/board.sqlite"
for i in $(seq 0 99); do curl -fs --data-binary "@$work/$i.vkr" 127.0.0.1:18101/api/replays >/dev/null; done
out=$(taskset -c "$load_cpus" wrk -t4 -c64 -d10s --latency http://127.0.0.1:18101/api/board)
get=$(rate <<<"$out")
p99=$(awk '$1 == "99%" {print $2}' <<<"$out")
echo "board GET, SQLite, 2 cores: $get req/s (goal 20000: ratio $(ratio "$get" 20000)), p99 $p99 (goal 10ms)"
# As a browser asks for it: compressed.
out=$(taskset -c "$load_cpus" wrk -t4 -c64 -d10s --latency -H "Accept-Encoding: gzip, deflate, br" \
  http://127.0.0.1:18101/api/board)
get=$(rate <<<"$out")
p99=$(awk '$1 == "99%" {print $2}' <<<"$out")
echo "board GET as a browser asks (gzip), SQLite, 2 cores: $get req/s (goal 20000: ratio $(ratio "$get" 20000))," \
     "p99 $p99 (goal 10ms)"
kill "${pids[-1]}"

start "$one_cpu" 18102 "sqlite:$work/board2.sqlite"
post=$(taskset -c "$load_cpus" wrk -t2 -c4 -d10s -s "$work/post.lua" http://127.0.0.1:18102/api/replays | rate)
echo "verified submissions, SQLite, 1 core: $post /s (goal 40: ratio $(ratio "$post" 40))"

kill "${pids[-1]}"

# PostgreSQL of its own in the temporary directory (initdb and pg_ctl; as
# the superuser, run as "postgres"), on a socket there only: one server
# process on one core, then two on two cores, wrk sending to each.
pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
as_pg=(); [ "$(id -u)" -eq 0 ] && { chown postgres "$work"; as_pg=(runuser -u postgres --); }
"${as_pg[@]}" "$pgbin/initdb" -D "$work/pg" -A trust -U board >/dev/null
"${as_pg[@]}" "$pgbin/pg_ctl" -D "$work/pg" -l "$work/pg.log" -w -o "-k $work -h '' -p 5499" start >/dev/null
stop_pg() { "${as_pg[@]}" "$pgbin/pg_ctl" -D "$work/pg" -m fast -w stop >/dev/null 2>&1 || true; cleanup; }
trap stop_pg EXIT
pg="postgresql:///postgres?host=$work&port=5499&user=board"
load() { taskset -c "$load_cpus" wrk -t2 -c4 -d10s -s "$work/post.lua" "http://127.0.0.1:$1/api/replays" | rate; }
start "$one_cpu" 18103 "$pg"
one=$(load 18103)
start "${cpus[1]}" 18104 "$pg"
load 18103 >"$work/a" & first=$!
load 18104 >"$work/b"
wait "$first"
two=$(awk '{s += $1} END {print s}' "$work/a" "$work/b")
echo "verified submissions, PostgreSQL: one process $one /s, two processes $two /s" \
     "(goal 1.8x: ratio $(ratio "$two" "$(awk -v a="$one" 'BEGIN {print a * 1.8}')"))"

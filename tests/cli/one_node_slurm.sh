# A one-node Slurm cluster on this machine, for the tests and the benchmark of the
# cluster examples: munged, slurmctld and slurmd (Debian's slurm-wlm and munge) started
# in the foreground with their own key, slurm.conf, state and spool folders in a new
# temporary folder, on two free ports, and stopped by their process ids. Needs root.
#   source one_node_slurm.sh
#   start_one_node_slurm || echo "$slurm_failure"   # exports SLURM_CONF; node ptgxnode
#   ...
#   stop_one_node_slurm                              # cancels what runs, stops, removes

slurm_pids=()
slurm_folder=
slurm_failure=

start_one_node_slurm() {
    local program
    for program in munged slurmctld slurmd sbatch squeue scontrol sinfo; do
        if ! command -v "$program" >/dev/null; then
            slurm_failure="$program is missing: bash scripts/install-deps.sh --tests installs slurm-wlm and munge"
            return 1
        fi
    done
    # Short, for the sockets' paths.
    slurm_folder=$(mktemp -d /tmp/ptgx-slurm.XXXXXX) || { slurm_failure="mktemp"; return 1; }
    chmod 700 "$slurm_folder"
    local c=$slurm_folder
    mkdir -p "$c/munge" "$c/state" "$c/spool" "$c/log"
    chmod 700 "$c/munge"
    head -c 1024 /dev/urandom >"$c/munge/munge.key"
    chmod 400 "$c/munge/munge.key"
    munged --foreground --force --key-file="$c/munge/munge.key" --socket="$c/munge/socket" \
        --pid-file="$c/munge/munged.pid" --seed-file="$c/munge/seed" \
        --log-file="$c/log/munged.log" >"$c/log/munged.out" 2>&1 &
    slurm_pids+=($!)
    # Two free ports of this machine for the controller and the node daemon.
    local ctld_port slurmd_port
    read -r ctld_port slurmd_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*(x.getsockname()[1] for x in s))')
    cat >"$c/slurm.conf" <<EOF
ClusterName=ptgxtest
SlurmctldHost=$(hostname)(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
AuthType=auth/munge
AuthInfo=socket=$c/munge/socket
CredType=cred/munge
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$c/state
SlurmdSpoolDir=$c/spool
SlurmctldPidFile=$c/slurmctld.pid
SlurmdPidFile=$c/slurmd.pid
SlurmctldLogFile=$c/log/slurmctld.log
SlurmdLogFile=$c/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SwitchType=switch/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
MinJobAge=600
MailProg=/bin/true
NodeName=ptgxnode NodeHostname=$(hostname) NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=test Nodes=ptgxnode Default=YES MaxTime=INFINITE State=UP
EOF
    export SLURM_CONF=$c/slurm.conf
    local _
    for _ in $(seq 50); do [ -S "$c/munge/socket" ] && break; sleep 0.1; done
    slurmctld -D -f "$SLURM_CONF" >"$c/log/slurmctld.out" 2>&1 &
    slurm_pids+=($!)
    slurmd -D -N ptgxnode -f "$SLURM_CONF" >"$c/log/slurmd.out" 2>&1 &
    slurm_pids+=($!)
    local state=
    for _ in $(seq 300); do
        state=$(sinfo -h -n ptgxnode -o %T 2>/dev/null)
        [ "$state" = idle ] && return 0
        sleep 0.1
    done
    slurm_failure="the node did not come up ($state): $(tail -n 20 "$c"/log/*)"
    return 1
}

# Waits until the job (all its array tasks) has left the queue, at most two minutes.
wait_for_slurm_job() {
    local _
    for _ in $(seq 1200); do
        [ -z "$(squeue -h -j "$1" 2>/dev/null)" ] && return 0
        sleep 0.1
    done
    return 1
}

stop_one_node_slurm() {
    [ -n "${SLURM_CONF:-}" ] && scancel --quiet --user=root 2>/dev/null
    local pid _
    for pid in "${slurm_pids[@]}"; do kill -TERM "$pid" 2>/dev/null; done
    for pid in "${slurm_pids[@]}"; do
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    slurm_pids=()
    [ -n "$slurm_folder" ] && rm -rf "$slurm_folder"
    slurm_folder=
}

#pragma once
// How many processors this process may really use: those of its CPU affinity mask
// (taskset, a Slurm task's binding, a container's cpuset) and no more than its control
// group's CPU quota allows (a container's or a Slurm job's limit), at least one. A
// process given one processor of a 64-core machine starts one conversion, not 64.

#include <QByteArray>
#include <QString>

#include <optional>

namespace ptgx::cli {

// The processors a quota allows, rounded up: cgroup v2's cpu.max ("150000 100000" is 2,
// "max 100000" none) or cgroup v1's quota and period in microseconds (-1: none).
std::optional<int> CpusOfQuota(long long quota, long long period);
std::optional<int> CpusOfCpuMax(const QByteArray& cpuMax);

// The smallest quota of the process's control group and the groups above it, read from
// the text of /proc/self/cgroup and the control-group file system mounted at `root`
// (/sys/fs/cgroup); none when no group sets one.
std::optional<int> CgroupCpuLimit(const QByteArray& procSelfCgroup, const QString& root);

// The processors of the affinity mask, limited by the control group's quota; at least 1.
int UsableCpus();

} // namespace ptgx::cli

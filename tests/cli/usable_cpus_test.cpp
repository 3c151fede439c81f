// The processors a process may use: control-group quotas of both cgroup versions, read
// from a made-up file system, and the quota text itself.

#include "cli/usable_cpus.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ptgx::cli {
namespace {

void Write(const QString& path, const QByteArray& text)
{
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

TEST(UsableCpus, QuotasRoundUpAndNoQuotaIsNoLimit)
{
    EXPECT_EQ(CpusOfCpuMax("max 100000"), std::nullopt);
    EXPECT_EQ(CpusOfCpuMax("100000 100000\n"), 1);
    EXPECT_EQ(CpusOfCpuMax("150000 100000"), 2);
    EXPECT_EQ(CpusOfCpuMax("50000 100000"), 1);
    EXPECT_EQ(CpusOfCpuMax("6400000 100000"), 64);
    EXPECT_EQ(CpusOfCpuMax(""), std::nullopt);
    EXPECT_EQ(CpusOfCpuMax("x 100000"), std::nullopt);
    EXPECT_EQ(CpusOfQuota(-1, 100000), std::nullopt);
    EXPECT_EQ(CpusOfQuota(250000, 100000), 3);
}

TEST(UsableCpus, TheSmallestQuotaOfTheGroupAndTheGroupsAboveIt)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // cgroup v2: a job's group inside a user's group with a tighter quota above it.
    Write(root + "/v2/cpu.max", "max 100000\n");
    Write(root + "/v2/slurm/cpu.max", "200000 100000\n");
    Write(root + "/v2/slurm/job_7/cpu.max", "max 100000\n");
    EXPECT_EQ(CgroupCpuLimit("0::/slurm/job_7\n", root + "/v2"), 2);
    EXPECT_EQ(CgroupCpuLimit("0::/\n", root + "/v2"), std::nullopt);
    // Inside a container the group's path is not below the mount: the mount's own quota.
    Write(root + "/container/cpu.max", "100000 100000\n");
    EXPECT_EQ(CgroupCpuLimit("0::/kubepods/pod1/abc\n", root + "/container"), 1);

    // cgroup v1: the cpu controller mounted as "cpu,cpuacct" or "cpu".
    Write(root + "/v1/cpu,cpuacct/docker/c1/cpu.cfs_quota_us", "300000\n");
    Write(root + "/v1/cpu,cpuacct/docker/c1/cpu.cfs_period_us", "100000\n");
    EXPECT_EQ(CgroupCpuLimit("4:memory:/docker/c1\n3:cpu,cpuacct:/docker/c1\n", root + "/v1"), 3);
    Write(root + "/v1b/cpu/cpu.cfs_quota_us", "-1\n");
    Write(root + "/v1b/cpu/cpu.cfs_period_us", "100000\n");
    EXPECT_EQ(CgroupCpuLimit("1:cpu:/\n2:cpuacct:/\n", root + "/v1b"), std::nullopt);
    EXPECT_EQ(CgroupCpuLimit("", root + "/v1b"), std::nullopt);
}

TEST(UsableCpus, AtLeastOne)
{
    EXPECT_GE(UsableCpus(), 1);
}

} // namespace
} // namespace ptgx::cli

/*
 * Counts the processors this process may use. It starts from the affinity mask's count, or the
 * hardware thread count when that fails. It then lowers the count to the smallest CPU quota found
 * in the control groups listed in /proc/self/cgroup and every group above them, and never goes
 * below one. Quotas become whole processors, rounded up. Lines for cgroup v2 read cpu.max, and
 * lines for cgroup v1 read the cfs quota and period below a cpu controller's mount.
 */
#include "cli/usable_cpus.h"

#include <QFile>

#include <sched.h>

#include <algorithm>
#include <thread>

namespace ptgx::cli {
namespace {

std::optional<QByteArray> ReadSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // At most 4096 bytes, with surrounding whitespace trimmed; nothing when the file cannot be
    // opened.
    return file.read(4096).trimmed();
}

void TakeSmaller(std::optional<int>& limit, std::optional<int> other)
{
    // An empty other leaves limit unchanged, so the smallest value offered wins.
    if (other && (!limit || *other < *limit))
        limit = other;
}

// The group's folder and every folder above it up to the mount, most specific first.
QStringList GroupAndParents(const QString& mount, QByteArray path)
{
    QStringList folders;
    while (path.endsWith('/') && path.size() > 1)
        path.chop(1);
    for (;;) {
        folders << mount + QString::fromUtf8(path == "/" ? QByteArray() : path);
        if (path.isEmpty() || path == "/")
            break;
        // Keeps the leading slash: "/a" becomes "/", which adds the mount itself and ends the
        // loop. For mount "/m" and path "/a/b/" this gives "/m/a/b", "/m/a" and "/m".
        path = path.left(std::max<qsizetype>(path.lastIndexOf('/'), 1));
    }
    return folders;
}

} // namespace

std::optional<int> CpusOfQuota(long long quota, long long period)
{
    if (quota <= 0 || period <= 0)
        return std::nullopt;
    // Rounds up: quota 150000 over period 100000 gives (150000 + 99999) / 100000 = 2, and a quota
    // below one period still gives 1.
    return static_cast<int>(std::max(1LL, (quota + period - 1) / period));
}

std::optional<int> CpusOfCpuMax(const QByteArray& cpuMax)
{
    const QList<QByteArray> fields = cpuMax.simplified().split(' ');
    // Any text that is not exactly two fields gives nothing.
    if (fields.size() != 2 || fields[0] == "max")
        return std::nullopt;
    bool quotaOk = false, periodOk = false;
    const long long quota = fields[0].toLongLong(&quotaOk);
    const long long period = fields[1].toLongLong(&periodOk);
    if (!quotaOk || !periodOk)
        return std::nullopt;
    return CpusOfQuota(quota, period);
}

std::optional<int> CgroupCpuLimit(const QByteArray& procSelfCgroup, const QString& root)
{
    std::optional<int> limit;
    for (const QByteArray& line : procSelfCgroup.split('\n')) {
        // "hierarchy-id:controllers:path"; the path may hold ':'.
        const qsizetype first = line.indexOf(':');
        const qsizetype second = first < 0 ? -1 : line.indexOf(':', first + 1);
        if (second < 0)
            continue;
        const QByteArray controllers = line.mid(first + 1, second - first - 1);
        const QByteArray path = line.mid(second + 1);
        if (line.left(first) == "0" && controllers.isEmpty()) {
            // cgroup v2: cpu.max in the group and in every group above it. Inside a
            // container the group's path may not exist below the mount: the mount is then
            // the container's own group.
            for (const QString& folder : GroupAndParents(root, path))
                if (const auto cpuMax = ReadSmallFile(folder + QStringLiteral("/cpu.max")))
                    TakeSmaller(limit, CpusOfCpuMax(*cpuMax));
            continue;
        }
        if (!controllers.split(',').contains("cpu"))
            continue;
        // cgroup v1: the cpu controller's mount is named after its controllers ("cpu,cpuacct")
        // or "cpu".
        for (const QString& mount : {root + u'/' + QString::fromUtf8(controllers), root + QStringLiteral("/cpu")})
            for (const QString& folder : GroupAndParents(mount, path)) {
                const auto quota = ReadSmallFile(folder + QStringLiteral("/cpu.cfs_quota_us"));
                const auto period = ReadSmallFile(folder + QStringLiteral("/cpu.cfs_period_us"));
                // Both files must be readable in the same folder. Text that does not parse reads
                // as 0, which CpusOfQuota turns into nothing.
                if (quota && period)
                    TakeSmaller(limit, CpusOfQuota(quota->toLongLong(), period->toLongLong()));
            }
    }
    return limit;
}

int UsableCpus()
{
    int cpus = 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        cpus = CPU_COUNT(&set);
    if (cpus <= 0)
        cpus = static_cast<int>(std::thread::hardware_concurrency());
    // Without a readable /proc/self/cgroup, the affinity count stands.
    if (const auto cgroup = ReadSmallFile(QStringLiteral("/proc/self/cgroup")))
        if (const auto limit = CgroupCpuLimit(*cgroup, QStringLiteral("/sys/fs/cgroup")))
            cpus = std::min(cpus, *limit);
    // At least 1, also when hardware_concurrency gives 0.
    return std::max(cpus, 1);
}

} // namespace ptgx::cli

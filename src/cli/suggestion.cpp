#include "cli/suggestion.h"

#include <algorithm>
#include <vector>

namespace ptgx::cli {
namespace {

// Edits (insert, delete, replace, swap two neighbours) that turn a into b.
int EditDistance(const QString& a, const QString& b)
{
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    std::vector<std::vector<int>> d(size_t(n + 1), std::vector<int>(size_t(m + 1)));
    for (qsizetype i = 0; i <= n; ++i)
        d[size_t(i)][0] = int(i);
    for (qsizetype j = 0; j <= m; ++j)
        d[0][size_t(j)] = int(j);
    for (qsizetype i = 1; i <= n; ++i) {
        for (qsizetype j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            int best = std::min({d[size_t(i - 1)][size_t(j)] + 1, d[size_t(i)][size_t(j - 1)] + 1,
                d[size_t(i - 1)][size_t(j - 1)] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                best = std::min(best, d[size_t(i - 2)][size_t(j - 2)] + 1);
            d[size_t(i)][size_t(j)] = best;
        }
    }
    return d[size_t(n)][size_t(m)];
}

} // namespace

QString ClosestName(const QString& typed, const QStringList& known)
{
    QString closest;
    int closestDistance = 0;
    const QString lowered = typed.toLower();
    for (const QString& name : known) {
        const int distance = EditDistance(lowered, name.toLower());
        // One slip in a short name, two in a longer one; never a name that shares
        // little more than its length.
        const int allowed = name.size() <= 4 ? 1 : 2;
        if (distance <= allowed && (closest.isEmpty() || distance < closestDistance)) {
            closest = name;
            closestDistance = distance;
        }
    }
    return closest;
}

} // namespace ptgx::cli

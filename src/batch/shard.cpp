/*
 * Parses a "K/N" shard spec and gives each output path its shard. The path's bytes are hashed with
 * Fnv1a64, the hash is scrambled with Mix64, and the result is reduced modulo the shard count.
 * InShard is the per-file test built on ShardOf. ParseShard only yields counts of at least 1,
 * which the modulo in ShardOf needs.
 */
#include "batch/shard.h"

#include <algorithm>

namespace ptgx {
namespace {

constexpr int kMaxShards = 1000000;

std::optional<int> PlainCount(const QString& text)
{
    // At most 7 digits keeps the largest accepted text, 9999999, within int, so toInt cannot
    // overflow. Signs, blanks and an empty part are all refused here.
    if (text.isEmpty() || text.size() > 7
        || !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    return text.toInt();
}

} // namespace

std::optional<Shard> ParseShard(const QString& text)
{
    const qsizetype slash = text.indexOf(u'/');
    if (slash < 0)
        return std::nullopt;
    // Only the first slash splits the text, so "1/2/3" fails: its count part "2/3" holds a
    // non-digit.
    const auto index = PlainCount(text.left(slash));
    const auto count = PlainCount(text.mid(slash + 1));
    // For "3/8" this gives index 3 and count 8. "0/8" and "9/8" fail the index range, and "1/0"
    // fails the count.
    if (!index || !count || *count < 1 || *count > kMaxShards || *index < 1 || *index > *count)
        return std::nullopt;
    return Shard {*index, *count};
}

std::uint64_t Fnv1a64(const QByteArray& bytes)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        // XOR of the byte comes before the multiply, which is the FNV-1a order. The multiply wraps
        // modulo 2^64 by unsigned arithmetic.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::uint64_t Mix64(std::uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

int ShardOf(const QByteArray& outputRelativePath, int count)
{
    // The modulo gives 0..count-1 and the added 1 makes it 1..count, matching Shard::index.
    return 1 + static_cast<int>(Mix64(Fnv1a64(outputRelativePath)) % static_cast<std::uint64_t>(count));
}

bool InShard(const QByteArray& outputRelativePath, const Shard& shard)
{
    return ShardOf(outputRelativePath, shard.count) == shard.index;
}

} // namespace ptgx

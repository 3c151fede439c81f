// How files are spread over shards: by the output path, so inputs with one output share a
// shard, and evenly for names that differ in only a few characters.

#include "batch/shard.h"
#include "convert/conversion_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace ptgx {
namespace {

std::vector<int> ShardSizes(const QList<QByteArray>& names, int count)
{
    std::vector<int> sizes(static_cast<size_t>(count), 0);
    for (const QByteArray& name : names)
        ++sizes[static_cast<size_t>(ShardOf(name, count) - 1)];
    return sizes;
}

// The largest shard against the mean.
double Imbalance(const std::vector<int>& sizes, qsizetype files)
{
    const double mean = static_cast<double>(files) / static_cast<double>(sizes.size());
    return *std::max_element(sizes.begin(), sizes.end()) / mean;
}

TEST(Shard, NamesThatDifferInAFewCharactersSpreadEvenly)
{
    struct Case {
        const char* what;
        QList<QByteArray> names;
        int count;
        double within; // the largest shard at most this times the mean
    };
    QList<QByteArray> numbered;
    for (int i = 0; i < 10000; ++i)
        numbered << QStringLiteral("sub_%1/%1.png").arg(i).toUtf8();
    QList<QByteArray> thousand = numbered.mid(0, 1000);
    QList<QByteArray> animals;
    for (const char* animal : {"cat", "dog", "cow", "pig", "hen", "emu", "elk", "fox", "owl", "bee"})
        animals << QByteArray(animal) + '/' + animal + ".png";
    const std::vector<Case> cases {
        {"10,000 sub_i/i.png over 8", numbered, 8, 1.1},
        {"10,000 sub_i/i.png over 2", numbered, 2, 1.05},
        {"10,000 sub_i/i.png over 16", numbered, 16, 1.15},
        {"1,000 sub_i/i.png over 2", thousand, 2, 1.1},
        {"ten animal/animal.png over 2", animals, 2, 1.6},
    };
    for (const Case& c : cases) {
        const std::vector<int> sizes = ShardSizes(c.names, c.count);
        EXPECT_LE(Imbalance(sizes, c.names.size()), c.within) << c.what;
        EXPECT_EQ(std::count(sizes.begin(), sizes.end(), 0), 0) << c.what;
    }
}

TEST(Shard, InputsWithOneOutputFallToOneShard)
{
    // The run assigns shards by OutputRelativeName, so a.png and a.PNG (one output, a.bmp)
    // and photo.jpeg and photo.JPG (one output, photo.png) always meet in one shard.
    for (int count : {2, 3, 5, 8, 1000}) {
        for (const auto& [first, second, format] :
            {std::tuple {"a.png", "a.PNG", ImageFormat::Bmp}, {"photo.jpeg", "photo.JPG", ImageFormat::Png},
                {"2019/May/Scan.TIFF", "2019/May/scan.tif", ImageFormat::Jpg}}) {
            const QByteArray one = OutputRelativeName(first, format, QString());
            const QByteArray two = OutputRelativeName(second, format, QString());
            EXPECT_EQ(one, two);
            EXPECT_EQ(ShardOf(one, count), ShardOf(two, count)) << first << " " << count;
        }
    }
}

TEST(Shard, TheDocumentedRule)
{
    // 1 + Mix64(FNV-1a-64(bytes)) mod N: the values a script following the manual computes.
    EXPECT_EQ(Fnv1a64(""), 14695981039346656037ull);
    EXPECT_EQ(Fnv1a64("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(Mix64(0), 0u);
    EXPECT_EQ(Mix64(1), 0xb456bcfc34c2cb2cull);
    for (int count : {1, 2, 7, 1000})
        EXPECT_EQ(ShardOf("2019/photo.png", count),
            1 + static_cast<int>(Mix64(Fnv1a64("2019/photo.png")) % static_cast<std::uint64_t>(count)));
    const Shard shard {3, 7};
    EXPECT_EQ(InShard("2019/photo.png", shard), ShardOf("2019/photo.png", 7) == 3);
}

} // namespace
} // namespace ptgx

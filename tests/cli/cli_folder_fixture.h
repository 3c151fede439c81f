#pragma once
// A fresh input and output folder ("in/", "out/") under a temporary root for each test
// of the command line, and tiny BMPs p1.bmp .. pN.bmp to convert.

#include "batch_test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ptgx::testing {

class CliFolderFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = FolderOf(rootDir);
        in = root + "in/";
        out = root + "out/";
        QDir().mkpath(in);
        QDir().mkpath(out);
    }
    void writeBmps(int count)
    {
        for (int i = 1; i <= count; ++i)
            WriteTinyBmp(in + QStringLiteral("p%1.bmp").arg(i), 20 + i, 10, i);
    }

    QTemporaryDir rootDir;
    QString root, in, out;
};

} // namespace ptgx::testing

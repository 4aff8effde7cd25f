#pragma once

#include <QString>

// The archive that the database benchmarks measure on: 100,000 records, every 50th with a
// picture of about 5 MB; every 200th patient is called Zanardi (500 rows). QUARZO_BENCH_ARCHIVE
// may also name a server archive (a connection string; bench/db/make-server-archive.sh builds
// one of 1,000,000 records, 500 of them Zanardi).
namespace bencharchive {

constexpr int kRecords = 100000;
constexpr int kPictureEvery = 50;
constexpr int kZanardiEvery = 200;

inline QString defaultPath() {
    const QString asked = qEnvironmentVariable("QUARZO_BENCH_ARCHIVE");
    return asked.isEmpty() ? QStringLiteral("/tmp/quarzo-bench/Quarzo.mdb") : asked;
}

}  // namespace bencharchive

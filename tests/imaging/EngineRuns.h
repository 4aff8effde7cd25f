#pragma once

// Running the engine's operations in tests: a progress that reports nowhere, and a run with the
// engine's pool limited to a number of threads.

#include "imaging/Progress.h"

#include <QString>
#include <QThreadPool>

namespace quarzo::testing {

inline ProgressReporter& silent() {
    static ProgressReporter reporter({}, QString());
    return reporter;
}

// Runs `work` with the engine's pool limited to `threads`, and gives back what it returns.
template <typename Work>
auto withThreads(int threads, Work&& work) {
    QThreadPool& pool = *QThreadPool::globalInstance();
    const int before = pool.maxThreadCount();
    pool.setMaxThreadCount(threads);
    auto result = work();
    pool.setMaxThreadCount(before);
    return result;
}

}  // namespace quarzo::testing

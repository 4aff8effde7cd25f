#include "imaging/operations/filters/RowKernels.h"

#include <QtTest>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace quarzo;

namespace {

// A row of samples against a page that cannot be read or written: placed to end where the page
// starts, or to start where the page before it ends, so that a kernel reading one byte outside
// the row crashes the test.
template <typename T>
class GuardedRow {
  public:
    GuardedRow(const std::vector<T>& samples, bool againstEnd) {
        m_page = size_t(sysconf(_SC_PAGESIZE));
        const size_t bytes = samples.size() * sizeof(T);
        m_usable = (bytes + m_page - 1) / m_page * m_page;
        m_length = m_usable + 2 * m_page;
        m_base = static_cast<char*>(
            mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (m_base == MAP_FAILED) {
            m_base = nullptr;
            return;
        }
        mprotect(m_base, m_page, PROT_NONE);
        mprotect(m_base + m_page + m_usable, m_page, PROT_NONE);
        char* start = m_base + m_page + (againstEnd ? m_usable - bytes : 0);
        std::memcpy(start, samples.data(), bytes);
        m_samples = reinterpret_cast<const T*>(start);
    }
    ~GuardedRow() {
        if (m_base)
            munmap(m_base, m_length);
    }
    GuardedRow(const GuardedRow&) = delete;
    GuardedRow& operator=(const GuardedRow&) = delete;

    const T* samples() const { return m_samples; }

  private:
    size_t m_page = 0;
    size_t m_usable = 0;
    size_t m_length = 0;
    char* m_base = nullptr;
    const T* m_samples = nullptr;
};

// The kernel's rule for sample i, written out: the centre middle[i + step] strictly above or
// below its eight neighbours takes the median of the nine.
template <typename T>
T plainDespeckled(const std::array<const std::vector<T>*, 3>& rows, size_t i, size_t step) {
    std::array<T, 9> nine{};
    size_t n = 0;
    for (const std::vector<T>* row : rows)
        for (size_t dx = 0; dx < 3; ++dx)
            nine[n++] = (*row)[i + dx * step];
    const T centre = nine[4];
    bool above = true;
    bool below = true;
    for (size_t k = 0; k < 9; ++k)
        if (k != 4) {
            above = above && centre > nine[k];
            below = below && centre < nine[k];
        }
    if (!above && !below)
        return centre;
    std::nth_element(nine.begin(), nine.begin() + 4, nine.end());
    return nine[4];
}

// Random samples: over the whole range (specks where the centre happens to be the extreme of
// nine), or of three values near the ends (many ties, which are never specks).
template <typename T>
std::vector<T> randomRow(std::mt19937& random, size_t length, bool fewValues) {
    constexpr T kMax = std::numeric_limits<T>::max();
    const std::array<T, 3> few = {T(0), T(1), kMax};
    std::uniform_int_distribution<int> any(0, kMax);
    std::vector<T> row(length);
    for (T& sample : row)
        sample = fewValues ? few[size_t(any(random)) % 3] : T(any(random));
    return row;
}

template <typename T>
using RowKernel = void (*)(const T*, const T*, const T*, T*, qsizetype, int);

template <typename T>
RowKernel<T> kernel(bool anyProcessor) {
    if (anyProcessor)
        return row_kernels::despeckleOnAnyProcessor;
    return row_kernels::despeckle;
}

template <typename T>
void checkRows(RowKernel<T> kernel, int step, bool againstEnd, bool fewValues) {
    std::mt19937 random(1234u + unsigned(step) + (againstEnd ? 10u : 0u));
    // Up to a few vectors of every width (64 bytes: 8 to 64 pixels) and the ends of each.
    for (int pixels = 1; pixels <= 200; ++pixels) {
        const size_t count = size_t(pixels) * size_t(step);
        const size_t length = count + 2 * size_t(step);
        const std::vector<T> above = randomRow<T>(random, length, fewValues);
        const std::vector<T> middle = randomRow<T>(random, length, fewValues);
        const std::vector<T> below = randomRow<T>(random, length, fewValues);
        const GuardedRow<T> guardedAbove(above, againstEnd);
        const GuardedRow<T> guardedMiddle(middle, againstEnd);
        const GuardedRow<T> guardedBelow(below, againstEnd);
        QVERIFY(guardedAbove.samples() && guardedMiddle.samples() && guardedBelow.samples());

        // The output between two stretches that must stay as they are.
        constexpr size_t kMargin = 64;
        constexpr T kUntouched = T(0x5A);
        std::vector<T> out(count + 2 * kMargin, kUntouched);
        kernel(guardedAbove.samples(), guardedMiddle.samples(), guardedBelow.samples(),
               out.data() + kMargin, qsizetype(count), step);

        const std::array<const std::vector<T>*, 3> rows = {&above, &middle, &below};
        for (size_t i = 0; i < count; ++i) {
            const T expected = plainDespeckled(rows, i, size_t(step));
            if (out[kMargin + i] != expected)
                QFAIL(qPrintable(QStringLiteral("%1 pixels, sample %2: %3, expected %4")
                                     .arg(pixels)
                                     .arg(i)
                                     .arg(out[kMargin + i])
                                     .arg(expected)));
        }
        for (size_t i = 0; i < kMargin; ++i) {
            QCOMPARE(out[i], kUntouched);
            QCOMPARE(out[kMargin + count + i], kUntouched);
        }
    }
}

}  // namespace

class TestDespeckleRows : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // The kernel the filter runs (AVX-512 where the processor has it) and the loop for any
    // processor.
    void matchesThePlainRule_data() {
        QTest::addColumn<bool>("anyProcessor");
        QTest::addColumn<bool>("words");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("againstEnd");
        QTest::addColumn<bool>("fewValues");
        for (bool anyProcessor : {false, true})
            for (bool words : {false, true})
                for (int step : {1, 4})
                    for (bool againstEnd : {false, true})
                        for (bool fewValues : {false, true})
                            QTest::addRow("%s, %s, step %d, row %s, %s",
                                          anyProcessor ? "any processor" : "this processor",
                                          words ? "16-bit" : "8-bit", step,
                                          againstEnd ? "ends at a guard" : "starts at a guard",
                                          fewValues ? "three values" : "any values")
                                << anyProcessor << words << step << againstEnd << fewValues;
    }
    void matchesThePlainRule() {
        QFETCH(bool, anyProcessor);
        QFETCH(bool, words);
        QFETCH(int, step);
        QFETCH(bool, againstEnd);
        QFETCH(bool, fewValues);
        if (words)
            checkRows<quint16>(kernel<quint16>(anyProcessor), step, againstEnd, fewValues);
        else
            checkRows<quint8>(kernel<quint8>(anyProcessor), step, againstEnd, fewValues);
    }
};

QTEST_APPLESS_MAIN(TestDespeckleRows)
#include "test_despeckle_rows.moc"

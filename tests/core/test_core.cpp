/*
 * Table-driven tests for the core conversion helpers: twips to pixels, BGR colour values, parsing
 * a leading number, number text, rounding with overflow, date recognition and locale-dependent
 * date text. Each _data slot adds rows, and QtTest feeds them one at a time to the slot with the
 * same name minus the suffix. That slot QFETCHes the columns and compares a single call's result.
 * Several rows pin down round-half-to-even, where 2.5 becomes 2 and 3.5 becomes 4. The test runs
 * without a GUI because nothing here needs widgets.
 */
#include "core/Colors.h"
#include "core/Numbers.h"
#include "core/Regional.h"
#include "core/Twips.h"

#include <QtTest>

using namespace quarzo;

class TestCore : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void twipsToPixels_data() {
        QTest::addColumn<double>("twips");
        QTest::addColumn<double>("perPixel");
        QTest::addColumn<int>("pixels");
        // 8115 / 15 is exactly 541, and 1440 / 12 is 120. A perPixel of 0 is expected to fall back
        // to 15, so 150 twips give 10 pixels.
        QTest::newRow("96 dpi") << 8115.0 << 15.0 << 541;
        QTest::newRow("half to even down") << 37.5 << 15.0 << 2;  // 2.5 -> 2
        QTest::newRow("half to even up") << 52.5 << 15.0 << 4;    // 3.5 -> 4
        QTest::newRow("120 dpi") << 1440.0 << 12.0 << 120;
        QTest::newRow("zero") << 0.0 << 15.0 << 0;
        QTest::newRow("no resolution falls back to 15") << 150.0 << 0.0 << 10;
    }
    void twipsToPixels() {
        QFETCH(double, twips);
        QFETCH(double, perPixel);
        QFETCH(int, pixels);
        QCOMPARE(quarzo::twipsToPixels(twips, perPixel), pixels);
    }

    void bgrColours_data() {
        QTest::addColumn<quint32>("bgr");
        QTest::addColumn<QColor>("color");
        // Red is in the lowest byte, green in the next and blue above it: 0x00123456 gives red
        // 0x56, green 0x34 and blue 0x12.
        QTest::newRow("teal") << 0x00808000u << QColor(0, 128, 128);
        QTest::newRow("dark teal") << 0x00404000u << QColor(0, 64, 64);
        QTest::newRow("cyan") << 0x00FFFF00u << QColor(0, 255, 255);
        QTest::newRow("blue") << 0x00FF0000u << QColor(0, 0, 255);
        QTest::newRow("dark red") << 0x000000C0u << QColor(192, 0, 0);
        QTest::newRow("mixed") << 0x00123456u << QColor(0x56, 0x34, 0x12);
    }
    void bgrColours() {
        QFETCH(quint32, bgr);
        QFETCH(QColor, color);
        QCOMPARE(colorFromBgr(bgr), color);
        // Both directions are checked, so the two functions must be exact inverses for every row.
        QCOMPARE(bgrFromColor(color), bgr);
    }

    void leadingNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        // Parsing takes only the number at the start and stops at the first character that can't
        // continue it: "1,5" and "1 2" both give 1. "2e" gives 2 because an e without digits after
        // it is not read as an exponent. Text with no number at all gives 0.
        QTest::newRow("plain") << "42" << 42.0;
        QTest::newRow("leading blanks") << "   7.5" << 7.5;
        QTest::newRow("trailing text") << "150%" << 150.0;
        QTest::newRow("sign") << "-3.25abc" << -3.25;
        QTest::newRow("plus sign") << "+8" << 8.0;
        QTest::newRow("comma is not a separator") << "1,5" << 1.0;
        QTest::newRow("dot first") << ".5" << 0.5;
        QTest::newRow("trailing dot") << "5." << 5.0;
        QTest::newRow("exponent") << "1e3x" << 1000.0;
        QTest::newRow("bare e is not an exponent") << "2e" << 2.0;
        QTest::newRow("no number") << "abc" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("sign alone") << "-" << 0.0;
        QTest::newRow("dot alone") << "." << 0.0;
        QTest::newRow("blank inside ends the number") << "1 2" << 1.0;
    }
    void leadingNumber() {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(parseLeadingNumber(text), value);
    }

    void basicNumberText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // Values that are not negative get a leading space where a minus sign would go, and a zero
        // before the decimal point is dropped: 0.5 gives " .5" and -0.75 gives "-.75".
        QTest::newRow("integer") << 150.0 << " 150";
        QTest::newRow("fraction") << 12.5 << " 12.5";
        QTest::newRow("below one") << 0.5 << " .5";
        QTest::newRow("zero") << 0.0 << " 0";
        QTest::newRow("negative") << -2.25 << "-2.25";
        QTest::newRow("negative below one") << -0.75 << "-.75";
        // 1.1 * 100 is not exactly 110 in binary. Printing at most fifteen significant digits
        // hides that error, as the 100 / 3 row shows with its fifteen digits.
        QTest::newRow("float noise is rounded away") << 1.1 * 100 << " 110";
        QTest::newRow("fifteen digits") << 100.0 / 3 << " 33.3333333333333";
        QTest::newRow("large") << 1e20 << " 1E+20";
    }
    void basicNumberText() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(quarzo::basicNumberText(value), text);
    }

    void rounding_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("integer");
        // A -1 in the byte column means toByte must fail with errors::kOverflow instead of giving
        // a value.
        QTest::addColumn<int>("byte");  // -1: overflow
        QTest::newRow("half down to even") << 2.5 << 2 << 2;
        QTest::newRow("half up to even") << 3.5 << 4 << 4;
        QTest::newRow("negative half") << -0.5 << 0 << 0;
        QTest::newRow("below half") << 7.49 << 7 << 7;
        // Rounding half to even gives 256, which is outside 0..255, so toByte fails while
        // toInteger succeeds. Likewise -0.6 rounds to -1, which is also out of byte range.
        QTest::newRow("255.5 rounds to 256") << 255.5 << 256 << -1;
        QTest::newRow("254.5 rounds to 254") << 254.5 << 254 << 254;
        QTest::newRow("negative byte") << -1.0 << -1 << -1;
        QTest::newRow("-0.6") << -0.6 << -1 << -1;
        // 0.7 * 255 is 178.5, which rounds to the even 178.
        QTest::newRow("opacity 70%") << 0.7 * 255 << 178 << 178;
    }
    void rounding() {
        QFETCH(double, value);
        QFETCH(int, integer);
        QFETCH(int, byte);
        QCOMPARE(toInteger(value).value(), integer);
        const Result<quint8> b = toByte(value);
        if (byte < 0) {
            QVERIFY(!b.ok());
            QCOMPARE(b.error().number, errors::kOverflow);
        } else {
            QCOMPARE(int(b.value()), byte);
        }
    }
    void integerOverflow() {
        // 3e9 is outside the 32-bit int range for either sign. 2147483647.4 rounds down to the
        // largest int and so succeeds.
        QVERIFY(!toInteger(3e9).ok());
        QVERIFY(!toInteger(-3e9).ok());
        QCOMPARE(toInteger(2147483647.4).value(), 2147483647);
    }

    void recogniseDate_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");  // invalid: not recognised
        // The day comes before the month. The two-digit rows below put 29 in 2029 and 30 in 1930,
        // and a date with no year takes the year of the reference date.
        QTest::newRow("blanks, two-digit year") << "3 1 90" << QDate(1990, 1, 3);
        QTest::newRow("slashes") << "03/01/1990" << QDate(1990, 1, 3);
        QTest::newRow("dashes") << "25-12-2004" << QDate(2004, 12, 25);
        QTest::newRow("dots") << "1.2.03" << QDate(2003, 2, 1);
        QTest::newRow("29 is 2029") << "1 1 29" << QDate(2029, 1, 1);
        QTest::newRow("30 is 1930") << "1 1 30" << QDate(1930, 1, 1);
        QTest::newRow("day and month alone") << "15 6" << QDate(2026, 6, 15);
        QTest::newRow("surrounding blanks") << "  7 8 2001 " << QDate(2001, 8, 7);
        QTest::newRow("leap day") << "29 02 2004" << QDate(2004, 2, 29);
        QTest::newRow("impossible day") << "31 02 2004" << QDate();
        QTest::newRow("month 13") << "1 13 2004" << QDate();
        QTest::newRow("three-digit year") << "1 1 190" << QDate();
        QTest::newRow("letters") << "3 gen 90" << QDate();
        QTest::newRow("one number") << "3" << QDate();
        QTest::newRow("four numbers") << "1 2 3 4" << QDate();
        QTest::newRow("empty") << "" << QDate();
    }
    void recogniseDate() {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        // A fixed reference date keeps the "day and month alone" row at 2026 whatever day the test
        // runs.
        const auto recognised = quarzo::recogniseDate(text, QDate(2026, 12, 13));
        // value_or(QDate()) turns "not recognised" into an invalid date, so both outcomes can be
        // compared in one column.
        QCOMPARE(recognised.value_or(QDate()), date);
    }

    void shortDate_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("Italian") << QLocale(QLocale::Italian, QLocale::Italy) << "03/01/1990";
        QTest::newRow("US") << QLocale(QLocale::English, QLocale::UnitedStates) << "1/3/1990";
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "03.01.1990";
    }
    void shortDate() {
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        QCOMPARE(quarzo::shortDate(QDate(1990, 1, 3), locale), text);
        // An invalid date must give empty text in every locale.
        QCOMPARE(quarzo::shortDate(QDate(), locale), QString());
    }

    void dateTimeText() {
        const QDateTime at(QDate(2026, 12, 3), QTime(9, 5, 7));
        QCOMPARE(quarzo::dateTimeText(at, QLocale(QLocale::Italian, QLocale::Italy)),
                 QStringLiteral("03/12/2026 09:05:07"));
        // This call uses the default locale argument; an invalid date-time gives empty text.
        QCOMPARE(quarzo::dateTimeText(QDateTime()), QString());
    }

    void regionalLocaleFallsBackToItalian() {
        const QLocale saved;
        // With the default locale set to C, regionalLocale() has to take its answer from the
        // system locale, falling back to Italian when the system reports C.
        QLocale::setDefault(QLocale::c());
        // The system locale of the test run is C unless the machine names one.
        if (QLocale::system().language() == QLocale::C)
            QCOMPARE(regionalLocale().language(), QLocale::Italian);
        else
            QCOMPARE(regionalLocale(), QLocale::system());
        // Restores the previous default locale so the following tests see it unchanged.
        QLocale::setDefault(saved);
    }
};

QTEST_GUILESS_MAIN(TestCore)
#include "test_core.moc"

/*
 * Scans through SANE: SaneScanner lists devices and opens a SaneSession, while SaneLibrary keeps
 * sane_init and sane_exit balanced over every listing and open session with a mutex-guarded
 * counter. A session turns the device's options into the application's choices of mode, depth,
 * resolution and source, and applies chosen settings back by matching option names and value
 * strings loosely. start, parameters, read and cancel pass straight to SANE, with SANE status
 * codes mapped onto ScanStatus.
 */
#include "platform/scanner/SaneScanner.h"

#include "platform/scanner/ScanReader.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <QMutex>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace quarzo {

namespace {

const QString kSource = QStringLiteral("Scanner");

// sane_init ... sane_exit, counted over the listings and the opened devices of the process.
class SaneLibrary {
  public:
    // The first user initialises the library. A failed init is not counted, so the next acquire
    // tries again. Each successful acquire needs exactly one release.
    static bool acquire() {
        QMutexLocker lock(&mutex());
        if (users() == 0) {
            SANE_Int version = 0;
            if (sane_init(&version, nullptr) != SANE_STATUS_GOOD)
                return false;
        }
        ++users();
        return true;
    }
    static void release() {
        QMutexLocker lock(&mutex());
        if (--users() == 0)
            sane_exit();
    }

  private:
    // Function-local statics, so the mutex and counter exist before their first use.
    static QMutex& mutex() {
        static QMutex m;
        return m;
    }
    static int& users() {
        static int n = 0;
        return n;
    }
};

ScanStatus fromSane(SANE_Status status) {
    // Statuses from GOOD to ACCESS_DENIED are carried over by number; any other value becomes
    // IoError.
    if (status < SANE_STATUS_GOOD || status > SANE_STATUS_ACCESS_DENIED)
        return ScanStatus::IoError;
    return ScanStatus(int(status));
}

ScanFrame::Format fromSane(SANE_Frame format) {
    switch (format) {
        case SANE_FRAME_GRAY:
            return ScanFrame::Format::Gray;
        case SANE_FRAME_RGB:
            return ScanFrame::Format::Rgb;
        case SANE_FRAME_RED:
            return ScanFrame::Format::Red;
        case SANE_FRAME_GREEN:
            return ScanFrame::Format::Green;
        case SANE_FRAME_BLUE:
            return ScanFrame::Format::Blue;
    }
    return ScanFrame::Format::Other;
}

// A source whose name contains ADF, Feeder or Duplex, in any case, counts as a feeder; every other
// source counts as flatbed.
bool isFeeder(const QString& source) {
    return source.contains(QLatin1String("ADF"), Qt::CaseInsensitive) ||
           source.contains(QLatin1String("Feeder"), Qt::CaseInsensitive) ||
           source.contains(QLatin1String("Duplex"), Qt::CaseInsensitive);
}

// The resolutions offered from a range: the usual steps inside it, and its ends.
QList<int> resolutionsInRange(int low, int high, int current) {
    // Example: range 50..700 with current 250 gives 75, 100, 150, 200, 300, 400, 600, plus 250,
    // sorted in. A range of 10..50 holds no usual step, so only its ends 10 and 50 are offered.
    static constexpr int kUsual[] = {75, 100, 150, 200, 300, 400, 600, 1200, 2400, 4800};
    QList<int> values;
    for (int dpi : kUsual)
        if (dpi >= low && dpi <= high)
            values.append(dpi);
    if (values.isEmpty())
        values = {low, high};
    if (current >= low && current <= high && !values.contains(current))
        values.append(current);
    std::sort(values.begin(), values.end());
    // Drops the repeated end when low equals high, as in 30..30.
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

class SaneSession : public ScannerSession {
  public:
    // The session owns the handle. Its destructor cancels and closes it and gives back the library
    // share that open took.
    explicit SaneSession(SANE_Handle handle) : m_handle(handle) {}
    ~SaneSession() override {
        sane_cancel(m_handle);
        sane_close(m_handle);
        SaneLibrary::release();
    }

    ScanChoices choices() override {
        ScanChoices choices;
        const QStringList modes = stringList(SANE_NAME_SCAN_MODE);
        const QString mode = stringValue(SANE_NAME_SCAN_MODE);
        const QList<int> depths = wordList(SANE_NAME_BIT_DEPTH);
        const int depth = intValue(SANE_NAME_BIT_DEPTH, 8);
        // Each device mode is classed by its name, and unknown names are skipped; each kind
        // appears once, in the device's order.
        for (const QString& m : modes) {
            if (isColor(m) && !choices.modes.contains(ScanMode::Color))
                choices.modes.append(ScanMode::Color);
            else if (isGray(m) && !choices.modes.contains(ScanMode::Gray))
                choices.modes.append(ScanMode::Gray);
            else if (isLineArt(m) && !choices.modes.contains(ScanMode::LineArt))
                choices.modes.append(ScanMode::LineArt);
        }
        // Devices without a line-art mode give it as gray at one bit.
        if (depths.contains(1) && choices.modes.contains(ScanMode::Gray) &&
            !choices.modes.contains(ScanMode::LineArt))
            choices.modes.append(ScanMode::LineArt);
        // A device with no recognised mode still offers Gray, so the list is never empty.
        if (choices.modes.isEmpty())
            choices.modes.append(ScanMode::Gray);
        // The current mode picks the default, and a current depth of 1 counts as line art even
        // under a gray mode. A default the list lacks falls back to the first mode offered.
        choices.defaultMode = isColor(mode)                   ? ScanMode::Color
                              : isLineArt(mode) || depth == 1 ? ScanMode::LineArt
                                                              : ScanMode::Gray;
        if (!choices.modes.contains(choices.defaultMode))
            choices.defaultMode = choices.modes.first();

        // Only 8 and 16 are offered. The default is 16 only when the device is at 16, and 8
        // otherwise, even on a device that lists no 8.
        for (int d : {8, 16})
            if (depths.contains(d))
                choices.depths.append(d);
        choices.defaultDepth = depth == 16 ? 16 : 8;

        // Also stores the device's current resolution in defaultResolution.
        choices.resolutions = resolutions(choices.defaultResolution);

        const QStringList sources = stringList(SANE_NAME_SCAN_SOURCE);
        for (const QString& s : sources) {
            const ScanSource source = isFeeder(s) ? ScanSource::Feeder : ScanSource::Flatbed;
            if (!choices.sources.contains(source))
                choices.sources.append(source);
        }
        // Changed only when the current source is a feeder; otherwise the ScanChoices default
        // stays.
        if (isFeeder(stringValue(SANE_NAME_SCAN_SOURCE)))
            choices.defaultSource = ScanSource::Feeder;
        return choices;
    }

    // Sets source, mode, depth and resolution in that order, and stops at the first option the
    // device refuses. Each step looks its option up again, since setting a SANE option may change
    // which others are active.
    Status apply(const ScanSettings& settings) override {
        const QStringList sources = stringList(SANE_NAME_SCAN_SOURCE);
        // Takes the first source of the wanted kind; when there is none, the source stays as it
        // is.
        for (const QString& s : sources)
            if (isFeeder(s) == (settings.source == ScanSource::Feeder)) {
                if (Status st = setString(SANE_NAME_SCAN_SOURCE, s); !st)
                    return st;
                break;
            }
        const QStringList modes = stringList(SANE_NAME_SCAN_MODE);
        QString mode;
        for (const QString& m : modes) {
            const bool fits = settings.mode == ScanMode::Color     ? isColor(m)
                              : settings.mode == ScanMode::LineArt ? isLineArt(m)
                                                                   : isGray(m);
            if (fits) {
                mode = m;
                break;
            }
        }
        int depth = settings.depth;
        // Without a line-art mode, line art uses the last gray mode listed at depth 1; with one,
        // depth 0 leaves the depth to that mode.
        if (mode.isEmpty() && settings.mode == ScanMode::LineArt) {
            for (const QString& m : modes)
                if (isGray(m))
                    mode = m;
            depth = 1;
        } else if (settings.mode == ScanMode::LineArt) {
            depth = 0;  // the line-art mode sets its own depth
        }
        if (!mode.isEmpty())
            if (Status st = setString(SANE_NAME_SCAN_MODE, mode); !st)
                return st;
        // A depth the device does not list is skipped: 16 on a device offering only 8 sets
        // nothing.
        if (depth > 0 && wordList(SANE_NAME_BIT_DEPTH).contains(depth))
            if (Status st = setNumber(SANE_NAME_BIT_DEPTH, depth); !st)
                return st;
        // A resolution of 0 or less keeps the device's own.
        if (settings.resolution > 0)
            if (Status st = setNumber(SANE_NAME_SCAN_RESOLUTION, settings.resolution); !st)
                return st;
        return {};
    }

    ScanStatus start() override { return fromSane(sane_start(m_handle)); }

    // The frame is filled whatever the status, so callers must check the returned status before
    // trusting it.
    ScanStatus parameters(ScanFrame& frame) override {
        SANE_Parameters p{};
        const SANE_Status status = sane_get_parameters(m_handle, &p);
        frame.format = fromSane(p.format);
        frame.lastFrame = p.last_frame != SANE_FALSE;
        frame.bytesPerLine = p.bytes_per_line;
        frame.pixelsPerLine = p.pixels_per_line;
        frame.lines = p.lines;
        frame.depth = p.depth;
        return fromSane(status);
    }

    ScanStatus read(unsigned char* data, int capacity, int& length) override {
        SANE_Int got = 0;
        const SANE_Status status = sane_read(m_handle, data, capacity, &got);
        // Any status but GOOD, end of data included, gives length 0; the count is clamped to
        // 0..capacity.
        length = status == SANE_STATUS_GOOD ? std::clamp(int(got), 0, capacity) : 0;
        return fromSane(status);
    }

    void cancel() override { sane_cancel(m_handle); }

    QString statusText(ScanStatus status) const override {
        // Converts back by number, the reverse of fromSane's cast.
        return QString::fromLocal8Bit(sane_strstatus(SANE_Status(int(status))));
    }

    int resolution() override { return intValue(SANE_NAME_SCAN_RESOLUTION, 0); }

  private:
    static bool isColor(const QString& m) {
        return m.compare(QLatin1String(SANE_VALUE_SCAN_MODE_COLOR), Qt::CaseInsensitive) == 0 ||
               m.startsWith(QLatin1String("Color"), Qt::CaseInsensitive) ||
               m.startsWith(QLatin1String("Colour"), Qt::CaseInsensitive);
    }
    static bool isGray(const QString& m) {
        return m.compare(QLatin1String(SANE_VALUE_SCAN_MODE_GRAY), Qt::CaseInsensitive) == 0 ||
               m.startsWith(QLatin1String("Gray"), Qt::CaseInsensitive) ||
               m.startsWith(QLatin1String("Grey"), Qt::CaseInsensitive);
    }
    static bool isLineArt(const QString& m) {
        return m.compare(QLatin1String(SANE_VALUE_SCAN_MODE_LINEART), Qt::CaseInsensitive) == 0 ||
               m.compare(QLatin1String("Binary"), Qt::CaseInsensitive) == 0;
    }

    // The option with this name, when it is active; its number in `index`.
    const SANE_Option_Descriptor* option(const char* name, SANE_Int& index) const {
        SANE_Int count = 0;
        // Option 0 holds the option count, itself included, so the search runs from 1. An inactive
        // option reads as absent.
        if (sane_control_option(m_handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) !=
            SANE_STATUS_GOOD)
            return nullptr;
        for (SANE_Int i = 1; i < count; ++i) {
            const SANE_Option_Descriptor* d = sane_get_option_descriptor(m_handle, i);
            if (d && d->name && std::strcmp(d->name, name) == 0 && SANE_OPTION_IS_ACTIVE(d->cap)) {
                index = i;
                return d;
            }
        }
        return nullptr;
    }

    QStringList stringList(const char* name) const {
        SANE_Int index = 0;
        const SANE_Option_Descriptor* d = option(name, index);
        QStringList values;
        if (!d || d->type != SANE_TYPE_STRING || d->constraint_type != SANE_CONSTRAINT_STRING_LIST)
            return values;
        // SANE ends the string list with a null pointer.
        for (const SANE_String_Const* s = d->constraint.string_list; s && *s; ++s)
            values.append(QString::fromUtf8(*s));
        return values;
    }

    QString stringValue(const char* name) const {
        SANE_Int index = 0;
        const SANE_Option_Descriptor* d = option(name, index);
        if (!d || d->type != SANE_TYPE_STRING || d->size <= 0)
            return {};
        // The extra zero byte keeps the string terminated even when the device fills the whole
        // value.
        std::vector<char> buffer(size_t(d->size) + 1, '\0');
        if (sane_control_option(m_handle, index, SANE_ACTION_GET_VALUE, buffer.data(), nullptr) !=
            SANE_STATUS_GOOD)
            return {};
        return QString::fromUtf8(buffer.data());
    }

    // A single number, integer or fixed-point.
    int intValue(const char* name, int fallback) const {
        SANE_Int index = 0;
        const SANE_Option_Descriptor* d = option(name, index);
        if (!d || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) ||
            d->size < SANE_Int(sizeof(SANE_Word)))
            return fallback;
        // Reads the whole value, which may be an array, and uses only the first word; a fixed
        // value is rounded, so 299.6 becomes 300.
        std::vector<SANE_Word> words(size_t(d->size) / sizeof(SANE_Word) + 1);
        if (sane_control_option(m_handle, index, SANE_ACTION_GET_VALUE, words.data(), nullptr) !=
            SANE_STATUS_GOOD)
            return fallback;
        return d->type == SANE_TYPE_FIXED ? qRound(SANE_UNFIX(words[0])) : words[0];
    }

    QList<int> wordList(const char* name) const {
        SANE_Int index = 0;
        const SANE_Option_Descriptor* d = option(name, index);
        QList<int> values;
        if (!d || d->constraint_type != SANE_CONSTRAINT_WORD_LIST || !d->constraint.word_list)
            return values;
        const SANE_Word* list = d->constraint.word_list;
        // Element 0 of a SANE word list is its count; the values follow in 1..count.
        for (SANE_Int i = 1; i <= list[0]; ++i)
            values.append(d->type == SANE_TYPE_FIXED ? qRound(SANE_UNFIX(list[i])) : list[i]);
        return values;
    }

    QList<int> resolutions(int& current) const {
        current = intValue(SANE_NAME_SCAN_RESOLUTION, 0);
        SANE_Int index = 0;
        const SANE_Option_Descriptor* d = option(SANE_NAME_SCAN_RESOLUTION, index);
        if (!d)
            return {};
        // A listed set is offered sorted. A range goes through resolutionsInRange with its low end
        // raised to at least 1. Any other constraint offers only the current value, or nothing
        // when that is 0.
        if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
            QList<int> values = wordList(SANE_NAME_SCAN_RESOLUTION);
            std::sort(values.begin(), values.end());
            return values;
        }
        if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
            const SANE_Range* r = d->constraint.range;
            const bool fixed = d->type == SANE_TYPE_FIXED;
            const int low = fixed ? qRound(SANE_UNFIX(r->min)) : r->min;
            const int high = fixed ? qRound(SANE_UNFIX(r->max)) : r->max;
            return resolutionsInRange(std::max(1, low), high, current);
        }
        return current > 0 ? QList<int>{current} : QList<int>{};
    }

    Status failure(SANE_Status status, const char* name) const {
        // The error carries the SANE status as its code and "option: SANE message" as its text.
        return Error{int(status),
                     QStringLiteral("%1: %2").arg(QString::fromLatin1(name),
                                                  QString::fromLocal8Bit(sane_strstatus(status))),
                     kSource};
    }

    Status setString(const char* name, const QString& value) {
        SANE_Int index = 0;
        const SANE_Option_Descriptor* d = option(name, index);
        // A missing or read-only option is skipped and reports success.
        if (!d || !SANE_OPTION_IS_SETTABLE(d->cap))
            return {};
        std::vector<char> buffer(size_t(std::max<SANE_Int>(d->size, 1)), '\0');
        const QByteArray bytes = value.toUtf8();
        // The copy stops one byte short of the option's size, so the value stays terminated, and a
        // longer value is cut.
        std::memcpy(buffer.data(), bytes.constData(),
                    std::min(buffer.size() - 1, size_t(bytes.size())));
        const SANE_Status s =
            sane_control_option(m_handle, index, SANE_ACTION_SET_VALUE, buffer.data(), nullptr);
        return s == SANE_STATUS_GOOD ? Status{} : failure(s, name);
    }

    Status setNumber(const char* name, int value) {
        SANE_Int index = 0;
        const SANE_Option_Descriptor* d = option(name, index);
        if (!d || !SANE_OPTION_IS_SETTABLE(d->cap) || d->size < SANE_Int(sizeof(SANE_Word)))
            return {};
        // Every word of an array option gets the same value, converted with SANE_FIX for
        // fixed-point options.
        std::vector<SANE_Word> words(size_t(d->size) / sizeof(SANE_Word),
                                     d->type == SANE_TYPE_FIXED ? SANE_FIX(value) : value);
        const SANE_Status s =
            sane_control_option(m_handle, index, SANE_ACTION_SET_VALUE, words.data(), nullptr);
        return s == SANE_STATUS_GOOD ? Status{} : failure(s, name);
    }

    SANE_Handle m_handle;
};

}  // namespace

QString ScannerDevice::label() const {
    return QStringLiteral("%1 %2 — %3").arg(vendor, model, name);
}

QList<ScannerDevice> SaneScanner::devices() {
    QList<ScannerDevice> found;
    // Holds the library only for the listing; the device strings are copied into QStrings before
    // release, since the list belongs to SANE.
    if (!SaneLibrary::acquire())
        return found;
    const SANE_Device** list = nullptr;
    // Local devices only would miss the network scanners practices use.
    if (sane_get_devices(&list, SANE_FALSE) == SANE_STATUS_GOOD && list) {
        for (const SANE_Device** d = list; *d; ++d)
            found.append(ScannerDevice{QString::fromUtf8((*d)->name),
                                       QString::fromUtf8((*d)->vendor),
                                       QString::fromUtf8((*d)->model)});
    }
    SaneLibrary::release();
    return found;
}

Result<std::unique_ptr<ScannerSession>> SaneScanner::open(const QString& name) {
    if (!SaneLibrary::acquire())
        return Error{int(SANE_STATUS_IO_ERROR), QStringLiteral("SANE non disponibile."), kSource};
    SANE_Handle handle = nullptr;
    const SANE_Status status = sane_open(name.toUtf8().constData(), &handle);
    // On failure the library share is given back here; on success it passes to the session, which
    // releases it when destroyed.
    if (status != SANE_STATUS_GOOD || !handle) {
        SaneLibrary::release();
        return scanStatusError(fromSane(status), QString::fromLocal8Bit(sane_strstatus(status)));
    }
    return std::unique_ptr<ScannerSession>(std::make_unique<SaneSession>(handle));
}

}  // namespace quarzo

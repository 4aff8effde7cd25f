#include "imaging/ImagingObject.h"

#include "imaging/ImagingErrors.h"
#include "imaging/TypeConversion.h"

namespace quarzo {

namespace {

// The same pixels: shared, or equal in format, size, resolution, colours and every byte.
bool sameImageData(const QImage& a, const QImage& b) {
    if (a.isNull() || b.isNull())
        return false;
    if (a.constBits() == b.constBits())
        return true;
    return a.format() == b.format() && a.size() == b.size() &&
           a.dotsPerMeterX() == b.dotsPerMeterX() && a.dotsPerMeterY() == b.dotsPerMeterY() &&
           a.colorTable() == b.colorTable() && a == b;
}
const quarzo::Image& nullImage() {
    static const quarzo::Image image;
    return image;
}
}  // namespace

ImagingObject::ImagingObject(ImagingOptions options, QObject* parent)
    : QObject(parent),
      m_options(options),
      m_history(options.undoLevels),
      m_images(*this),
      m_import(*this),
      m_export(*this),
      m_filters(*this),
      m_effects(*this),
      m_channels(*this),
      m_draw(*this) {}

ImagingObject::~ImagingObject() = default;

const quarzo::Image& ImagingObject::image() const {
    if (m_state.current < 0 || m_state.current >= m_state.images.size())
        return nullImage();
    return m_state.images[m_state.current];
}

bool ImagingObject::isNoUndo(const QString& undoText) {
    return undoText.compare(QLatin1String("no undo"), Qt::CaseInsensitive) == 0;
}

void ImagingObject::renumber(ImagingState& state) {
    for (int i = 0; i < state.images.size(); ++i)
        state.images[i].setIndex(i);
    if (state.images.isEmpty())
        state.current = -1;
    else
        state.current = std::clamp(state.current, 0, int(state.images.size()) - 1);
}

void ImagingObject::commit(ImagingState next, const QString& undoText, const QString& description) {
    if (!isNoUndo(undoText))
        m_history.record(m_state, undoText.isEmpty() ? description : undoText);
    restore(std::move(next));
}

void ImagingObject::restore(ImagingState state) {
    renumber(state);
    const bool otherCurrent =
        state.current != m_state.current || state.images.size() != m_state.images.size();
    m_state = std::move(state);
    Q_EMIT imageChanged();
    if (otherCurrent)
        Q_EMIT currentImageChanged();
}

void ImagingObject::setUndoPoint(const QString& text) {
    m_history.record(m_state, text);
}

bool ImagingObject::Undo() {
    std::optional<ImagingState> previous = m_history.undo(m_state);
    if (!previous)
        return false;
    restore(std::move(*previous));
    return true;
}

bool ImagingObject::redo() {
    std::optional<ImagingState> next = m_history.redo(m_state);
    if (!next)
        return false;
    restore(std::move(*next));
    return true;
}

Status ImagingObject::applyToImage(const QString& undoText, const QString& description,
                                   const QString& source, const ImageOperation& operation) {
    if (image().isNull())
        return imagingError(imaging_errors::kObjectNotSet, QStringLiteral("No image"), source);
    ProgressReporter progress(progressCallback(), description);
    const Error cancelled =
        imagingError(imaging_errors::kCancelled, QStringLiteral("Operation cancelled"), source);
    if (!progress.report(0))
        return cancelled;
    Result<quarzo::Image> result = operation(image(), progress);
    if (!result) {
        // A run that started also ends for whoever shows its progress.
        progress.report(100);
        return result.error();
    }
    if (progress.cancelled())
        return cancelled;
    progress.report(100);
    // An operation that changed nothing (the very same pixels handed back, or pixels equal to
    // them byte for byte: a colour replaced by itself, a border of no thickness, a bevel at 100 %
    // on every side ...) records no step, so that it does not push a real step out of the
    // history. Pixels that differ are told apart at their first differing row, at little cost.
    if (result->type() == image().type() && sameImageData(result->pixels(), image().pixels()))
        return Status::success();
    ImagingState next = m_state;
    quarzo::Image changed = std::move(result).value();
    changed.setChanged(true);
    next.images[next.current] = std::move(changed);
    commit(std::move(next), undoText, description);
    return Status::success();
}

Status ImagingObject::applyToImageInPlace(const QString& undoText, const QString& description,
                                          const QString& source, const ImageOperation& operation,
                                          const InPlaceOperation& inPlace) {
    const bool keepsNoStep = isNoUndo(undoText) || m_history.levels() == 0;
    if (inPlace && keepsNoStep && !progressCallback() && !image().isNull()) {
        // Taken after the list itself is unshared: a list shared with the history would share
        // the pixels too.
        quarzo::Image& current = m_state.images[m_state.current];
        if (current.pixels().isDetached()) {
            if (Status s = inPlace(current); !s)
                return s;
            current.setChanged(true);
            Q_EMIT imageChanged();
            return Status::success();
        }
    }
    return applyToImage(undoText, description, source, operation);
}

Status ImagingObject::changeState(const QString& undoText, const QString& description,
                                  const StateChange& change) {
    ImagingState next = m_state;
    if (Status s = change(next); !s)
        return s;
    commit(std::move(next), undoText, description);
    return Status::success();
}

Status ImagingObject::convertType(int typeCode, const QString& undoText) {
    const QString source = QStringLiteral("ConvertType");
    const std::optional<ImageType> target = imageTypeFromCode(typeCode);
    if (!target)
        return imagingError(imaging_errors::kInvalidValue,
                            QStringLiteral("Invalid image type %1").arg(typeCode), source);
    return applyToImage(undoText, QStringLiteral("Convert Type"), source,
                        [&](const quarzo::Image& image, ProgressReporter& progress) {
                            return convertImageType(image, *target, &progress);
                        });
}

}  // namespace quarzo

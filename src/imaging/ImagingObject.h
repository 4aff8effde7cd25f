#pragma once

#include "core/Error.h"
#include "imaging/Export.h"
#include "imaging/Image.h"
#include "imaging/Images.h"
#include "imaging/Import.h"
#include "imaging/operations/Channels.h"
#include "imaging/operations/Draw.h"
#include "imaging/operations/Effects.h"
#include "imaging/operations/Filters.h"
#include "imaging/Progress.h"
#include "imaging/Support.h"
#include "imaging/UndoHistory.h"

#include <QObject>

#include <functional>

namespace quarzo {

// Settings fixed when an imaging object is made. Working views keep 3 undo steps and report
// progress; previews keep 1 step and stay silent.
struct ImagingOptions {
    int undoLevels = 3;
    bool reportProgress = true;

    static ImagingOptions preview() { return ImagingOptions{1, false}; }
};

// The engine's non-visual imaging object: a list of images with one current image, its undo
// history and the groups of operations on it.
//
// Every changing call takes an undo text as its last argument: an empty text records one step
// that the engine describes ("Load", "Convert Type" ...); "no undo" (any case) records none;
// any other text records one step with that text as its description. An undo point records a
// step at once, so that the "no undo" calls that follow it are undone together.
class ImagingObject : public QObject {
    Q_OBJECT
  public:
    explicit ImagingObject(ImagingOptions options = {}, QObject* parent = nullptr);
    ~ImagingObject() override;

    // The current image; a null image when the list is empty.
    const quarzo::Image& image() const;
    bool isEmpty() const { return m_state.images.isEmpty(); }

    Images& images() { return m_images; }
    const Images& images() const { return m_images; }
    Import& importer() { return m_import; }
    Export& exporter() { return m_export; }
    const Export& exporter() const { return m_export; }
    Filters& filters() { return m_filters; }
    Effects& effects() { return m_effects; }
    Channels& channels() { return m_channels; }
    Draw& draw() { return m_draw; }
    const Support& support() const { return m_support; }

    // Converts the current image to type code 0..6.
    Status convertType(int typeCode, const QString& undoText = {});

    // Undo history.
    int undoLevels() const { return m_history.levels(); }
    void setUndoLevels(int levels) { m_history.setLevels(levels); }
    int undoCount() const { return m_history.undoCount(); }
    int redoCount() const { return m_history.redoCount(); }
    QString undoDescription(int i) const { return m_history.undoDescription(i); }
    QString redoDescription(int i) const { return m_history.redoDescription(i); }
    void setUndoPoint(const QString& text);
    // Undoes (redoes) the most recent step; false when there is none.
    bool Undo();
    bool redo();
    void clearUndo() { m_history.clear(); }

    // Progress of long operations; the receiver may cancel. Ignored when the object was made
    // not to report progress.
    void setProgressCallback(ProgressCallback callback) { m_progress = std::move(callback); }
    // The receiver of this object's progress reports; empty when it reports none.
    ProgressCallback progressCallback() const {
        return m_options.reportProgress ? m_progress : ProgressCallback{};
    }

    // The undoable change of the current image that every image operation goes through:
    // `operation` gets the current image and a progress reporter and returns the new image.
    // Progress 0 and 100 are reported here, 100 also when the operation fails. On success the
    // result replaces the current image (marked changed) and one step is recorded according to
    // `undoText`; a result holding the very same pixels changes nothing and records no step. On
    // failure or cancellation nothing changes and the error is returned (number errors::kIgnored
    // when cancelled).
    using ImageOperation =
        std::function<Result<quarzo::Image>(const quarzo::Image&, ProgressReporter&)>;
    Status applyToImage(const QString& undoText, const QString& description, const QString& source,
                        const ImageOperation& operation);

    // applyToImage for an operation that can also change the pixels where they are: `inPlace`
    // gets the current image itself when nothing else holds its pixels, no undo step will keep
    // them and no progress receiver can cancel the run (a batch job); it checks its arguments
    // before it changes a pixel. Otherwise, or when `inPlace` is empty, `operation` makes a new
    // image as applyToImage does.
    using InPlaceOperation = std::function<Status(quarzo::Image&)>;
    Status applyToImageInPlace(const QString& undoText, const QString& description,
                               const QString& source, const ImageOperation& operation,
                               const InPlaceOperation& inPlace);

    // The undoable change of the whole list: `change` edits a copy of the state, which replaces
    // the live one when it succeeds.
    using StateChange = std::function<Status(ImagingState&)>;
    Status changeState(const QString& undoText, const QString& description,
                       const StateChange& change);

    const ImagingState& state() const { return m_state; }

    static bool isNoUndo(const QString& undoText);

  Q_SIGNALS:
    // The pixels or attributes of the current image changed.
    void imageChanged();
    // Another image became current (also when the list changed).
    void currentImageChanged();

  private:
    void commit(ImagingState next, const QString& undoText, const QString& description);
    void restore(ImagingState state);
    static void renumber(ImagingState& state);

    ImagingOptions m_options;
    ImagingState m_state;
    UndoHistory m_history;
    ProgressCallback m_progress;

    Images m_images;
    Import m_import;
    Export m_export;
    Filters m_filters;
    Effects m_effects;
    Channels m_channels;
    Draw m_draw;
    Support m_support;
};

}  // namespace quarzo

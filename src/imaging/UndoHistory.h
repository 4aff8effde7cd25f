#pragma once

#include "imaging/Image.h"

#include <QList>
#include <QString>

#include <deque>
#include <optional>

namespace quarzo {

// What an undo step restores: the image list and which image is current. Images share their
// pixels with the live list, so a snapshot costs no pixel copy.
struct ImagingState {
    QList<Image> images;
    int current = -1;
};

// Undo and redo stacks of an imaging object, each entry a snapshot with its description.
class UndoHistory {
  public:
    explicit UndoHistory(int levels = 3) : m_levels(levels) {}

    int levels() const { return m_levels; }
    // Fewer levels drop the oldest steps at once; 0 turns recording off.
    void setLevels(int levels);

    int undoCount() const { return int(m_undo.size()); }
    int redoCount() const { return int(m_redo.size()); }
    // Description of undo (redo) step i, 0 the most recent; empty when there is none.
    QString undoDescription(int i) const;
    QString redoDescription(int i) const;

    // Records the state before a change. Clears the redo stack.
    void record(ImagingState before, const QString& description);

    // Takes the most recent undo step; `current` goes onto the redo stack under the same
    // description. Nothing when there is no step.
    std::optional<ImagingState> undo(ImagingState current);
    std::optional<ImagingState> redo(ImagingState current);

    void clear();

  private:
    struct Step {
        ImagingState state;
        QString description;
    };
    static QString describe(const std::deque<Step>& steps, int i);
    void trim();

    int m_levels;
    std::deque<Step> m_undo;  // back = most recent
    std::deque<Step> m_redo;
};

}  // namespace quarzo

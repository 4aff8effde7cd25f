/*
 * Keeps two deques of snapshot steps, newest at the back. Undo and redo move a step from one deque
 * to the other and put the caller's current state in its place under the same description. record
 * empties redo first, so a new change discards the redo history. trim drops steps from the front,
 * the oldest.
 */
#include "imaging/UndoHistory.h"

#include <algorithm>

namespace quarzo {

void UndoHistory::setLevels(int levels) {
    m_levels = std::max(0, levels);
    trim();
}

QString UndoHistory::describe(const std::deque<Step>& steps, int i) {
    if (i < 0 || i >= int(steps.size()))
        return {};
    // i counts from the back: i = 0 is the newest step.
    return steps[steps.size() - 1 - std::size_t(i)].description;
}

QString UndoHistory::undoDescription(int i) const {
    return describe(m_undo, i);
}
QString UndoHistory::redoDescription(int i) const {
    return describe(m_redo, i);
}

void UndoHistory::record(ImagingState before, const QString& description) {
    m_redo.clear();
    // Even with recording off, a change still empties the redo stack.
    if (m_levels == 0)
        return;
    m_undo.push_back(Step{std::move(before), description});
    trim();
}

std::optional<ImagingState> UndoHistory::undo(ImagingState current) {
    if (m_undo.empty())
        return std::nullopt;
    Step step = std::move(m_undo.back());
    m_undo.pop_back();
    m_redo.push_back(Step{std::move(current), step.description});
    return std::move(step.state);
}

std::optional<ImagingState> UndoHistory::redo(ImagingState current) {
    if (m_redo.empty())
        return std::nullopt;
    Step step = std::move(m_redo.back());
    m_redo.pop_back();
    m_undo.push_back(Step{std::move(current), step.description});
    trim();
    return std::move(step.state);
}

void UndoHistory::clear() {
    m_undo.clear();
    m_redo.clear();
}

void UndoHistory::trim() {
    while (int(m_undo.size()) > m_levels)
        m_undo.pop_front();
    while (int(m_redo.size()) > m_levels)
        m_redo.pop_front();
}

}  // namespace quarzo

#pragma once

#include <QList>
#include <QObject>

class QAction;
class QMenu;

namespace quarzo {

class ImageOverlay;
class TextWindow;
class WorkspaceWindow;

// The workspace's "&Disegna" menu: the pen and fill settings (colour, antialias, thickness,
// line style, fill, opacity) of the working image's drawing and of the view's rubber band, the
// entries that choose the shape tools, the image overlay and the text window.
class DrawingMenu : public QObject {
    Q_OBJECT
  public:
    DrawingMenu(WorkspaceWindow& workspace, QMenu& menu);

    // The settings the menu shows checked at start, given to the drawing and the rubber band.
    void applyStartSettings();

    ImageOverlay& overlay() { return *m_overlay; }
    // The text window while it is shown (its preview is drawn at each repaint of the view).
    TextWindow* openTextWindow() const { return m_textWindow; }

    QMenu* strokeMenu() const { return m_stroke; }

    // The antialias level of an entry of "Antialias" (10^index / 10, rounded: 0, 1, 10, 100).
    static int antialiasOfEntry(int index);
    // The alpha of an entry of "Opacità" ((100 - 10 index) % of 255, rounded half to even).
    static int alphaOfOpacityEntry(int index);
    static const QList<int>& thicknesses();

    // "Testo...": a new text window, shown modally.
    void showTextWindow();
    // "Colore...": the colour chooser; cancelling changes nothing.
    void chooseColor();

  private:
    QMenu* addChoices(QMenu& parent, const QString& caption, const QString& name,
                      const QStringList& captions, int checked,
                      void (DrawingMenu::*choose)(int index));
    void addToolEntry(QMenu& menu, const QString& caption, int toolEntry);
    void setAntialias(int index);
    void setThickness(int index);
    void setLineStyle(int index);
    void setFillStyle(int index);
    void setOpacity(int index);

    WorkspaceWindow& m_workspace;
    ImageOverlay* m_overlay = nullptr;
    TextWindow* m_textWindow = nullptr;
    QMenu* m_stroke = nullptr;
};

}  // namespace quarzo

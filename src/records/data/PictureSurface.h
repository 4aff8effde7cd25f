#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

namespace quarzo {

// A picture box that can be bound to `TeleRX`. It shows its picture at its natural size from
// the top-left corner. A stored picture is decoded only when it is drawn or asked for.
class PictureSurface : public QWidget {
    Q_OBJECT
  public:
    explicit PictureSurface(QWidget* parent = nullptr);

    bool hasPicture() const { return m_present; }
    // The picture shown (decoded on first use); null when there is none.
    QImage picture() const;
    // The picture shown when it is decoded already (put here, or a stored one drawn or asked
    // for); null otherwise. Never loads one.
    QImage loadedPicture() const { return m_present ? m_image : QImage(); }

    // The system puts a picture here: this changes the bound record, which stores it when its
    // cursor leaves it.
    void setPicture(const QImage& picture);
    // Empties the surface for display only: no record changes, and a picture put here by
    // setPicture() and not yet written is still written into its record.
    void clearForDisplay();

    // Used by the cursor: shows a stored picture, loaded when first needed. No change.
    void showStored(bool present, std::function<QImage()> loader);

  Q_SIGNALS:
    // setPicture() was called.
    void pictureSet(const QImage& picture);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool m_present = false;
    mutable QImage m_image;
    mutable std::function<QImage()> m_loader;
};

}  // namespace quarzo

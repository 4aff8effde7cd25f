#pragma once

#include <QTabWidget>

namespace quarzo {

class ImageView;
class ThumbnailSlot;

// SSTab1: six tabs of thumbnail slots beside the main view. A click on a slot parks the view's
// working image in it; a right press on a slot of tabs 1 to 5 brings the parked image back
// into the view as one undo step. The slots of "Tab 6" only receive.
class ThumbnailTabs : public QTabWidget {
    Q_OBJECT
  public:
    static constexpr int kSlotCount = 29;

    ThumbnailTabs(ImageView& view, QWidget* parent);

    // ThumbView1 ... ThumbView29 by number.
    ThumbnailSlot& slot(int number) const { return *m_slots[number - 1]; }
    // True for the slots that give their image back (tabs 1 to 5).
    static bool givesBack(int number) { return number < 10 || number > 18; }

  private:
    void park(int number);
    void bringBack(int number);

    ImageView& m_view;
    ThumbnailSlot* m_slots[kSlotCount] = {};
};

}  // namespace quarzo

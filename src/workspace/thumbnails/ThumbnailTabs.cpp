/*
 * Builds the six tab pages and places the thumbnail slots on them from a fixed table, then wires
 * each slot's click to park the view's working image and its right press to bring a parked image
 * back. Slot numbers run from 1 and select the m_slots entry at number - 1; kPlaces gives each
 * number from 1 to 29 exactly once. Parking copies the view's current image into the slot.
 * Bringing back replaces the view's whole image list through a single changeState call, so it
 * forms one undo step.
 */
#include "workspace/thumbnails/ThumbnailTabs.h"

#include "core/Twips.h"
#include "imaging/ImagingObject.h"
#include "workspace/thumbnails/ThumbnailSlot.h"
#include "workspace/view/ImageView.h"
#include "workspace/WorkspaceWindow.h"

namespace quarzo {

namespace {

// Where one slot goes: the index of its tab page, the number that names it and picks its m_slots
// entry, and its rectangle in twips.
struct SlotPlace {
    int tab;  // from 0
    int number;
    double left, top, width, height;  // twips, on the tab's page
};

// Sizes shared by many entries; tab 2 (index 2) uses kMidH by kMidW, which is the middle size
// turned upright.
constexpr double kSmallW = 2310, kSmallH = 1545;
constexpr double kMidW = 3000, kMidH = 1995;

// The slots of the six tabs; the 3 by 3 grids and the 2 by 2 grid are filled row by row.
constexpr SlotPlace kPlaces[] = {
    {0, 1, 120, 360, kSmallW, kSmallH},    {0, 2, 2520, 360, kSmallW, kSmallH},
    {0, 3, 4920, 360, kSmallW, kSmallH},   {0, 4, 120, 2040, kSmallW, kSmallH},
    {0, 5, 2520, 2040, kSmallW, kSmallH},  {0, 6, 4920, 2040, kSmallW, kSmallH},
    {0, 7, 120, 3720, kSmallW, kSmallH},   {0, 8, 2520, 3720, kSmallW, kSmallH},
    {0, 9, 4920, 3720, kSmallW, kSmallH},  {1, 19, 480, 480, kMidW, kMidH},
    {1, 20, 3840, 480, kMidW, kMidH},      {1, 21, 480, 2880, kMidW, kMidH},
    {1, 22, 3840, 2880, kMidW, kMidH},     {2, 26, 360, 960, kMidH, kMidW},
    {2, 23, 2640, 960, kMidH, kMidW},      {2, 25, 5040, 960, kMidH, kMidW},
    {3, 24, 360, 480, 2935, 4400},         {3, 27, 3840, 480, kMidW, kMidH},
    {3, 28, 3840, 2880, kMidW, kMidH},     {4, 29, 360, 600, 6600, 4395},
    {5, 10, 120, 360, kSmallW, kSmallH},   {5, 11, 2520, 360, kSmallW, kSmallH},
    {5, 12, 4920, 360, kSmallW, kSmallH},  {5, 13, 120, 2040, kSmallW, kSmallH},
    {5, 14, 2520, 2040, kSmallW, kSmallH}, {5, 15, 4920, 2040, kSmallW, kSmallH},
    {5, 16, 120, 3720, kSmallW, kSmallH},  {5, 17, 2520, 3720, kSmallW, kSmallH},
    {5, 18, 4920, 3720, kSmallW, kSmallH},
};

// pages[] is indexed by place.tab without a check, so every tab in kPlaces must be below this
// count.
constexpr int kTabCount = 6;

}  // namespace

ThumbnailTabs::ThumbnailTabs(ImageView& view, QWidget* parent) : QTabWidget(parent), m_view(view) {
    setObjectName(QStringLiteral("SSTab1"));
    setFont(QFont(QStringLiteral("Comic Sans MS")));
    // Each page is parented to the tab widget, so the widget owns and deletes it.
    QWidget* pages[kTabCount];
    for (int t = 0; t < kTabCount; ++t) {
        pages[t] = new QWidget(this);
        pages[t]->setObjectName(QStringLiteral("SSTab1Page(%1)").arg(t));
        addTab(pages[t], QStringLiteral("Tab %1").arg(t + 1));
    }
    // Every number in kPlaces must lie in 1..kSlotCount and appear once, because slot()
    // dereferences m_slots[number - 1] with no check.
    for (const SlotPlace& place : kPlaces) {
        auto* slot = new ThumbnailSlot(pages[place.tab]);
        slot->setObjectName(QStringLiteral("ThumbView%1").arg(place.number));
        slot->setGeometry(twipsRect(place.left, place.top, place.width, place.height));
        m_slots[place.number - 1] = slot;
        // The number is captured by value, so each lambda keeps the number of its own slot.
        connect(slot, &ThumbnailSlot::clicked, this, [this, n = place.number] { park(n); });
        connect(slot, &ThumbnailSlot::rightPressed, this,
                [this, n = place.number] { bringBack(n); });
    }
}

// With no image in the view this does nothing, and the slot keeps what it held.
void ThumbnailTabs::park(int number) {
    if (m_view.isEmpty())
        return;
    slot(number).park(m_view.imaging().image());
}

void ThumbnailTabs::bringBack(int number) {
    const ThumbnailSlot& from = slot(number);
    // Slots 10 to 18 (tab 6) and empty slots ignore the right press.
    if (!givesBack(number) || from.isEmpty())
        return;
    // The parked image itself, with its type and attributes, replaces the list: one undo step.
    const Image parked = from.image();
    // The lambda captures `parked` by reference. It makes the parked image the only entry and the
    // current one. A failing Status is reported through RaiseError and is not returned.
    const Status s = m_view.imaging().changeState(QString(), QStringLiteral("Import Picture"),
                                                  [&parked](ImagingState& state) {
                                                      state.images = {parked};
                                                      state.current = 0;
                                                      return Status::success();
                                                  });
    if (!s)
        WorkspaceWindow::RaiseError(s.error());
}

}  // namespace quarzo

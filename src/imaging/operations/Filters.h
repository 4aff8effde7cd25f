#pragma once

#include "imaging/operations/OperationGroup.h"

namespace quarzo {

// Tonal and neighbourhood filters of the working image (gamma, sharpen, edge detection ...).
// Operations are added here as they are built, each through ImagingObject::applyToImage.
class Filters : public OperationGroup {
  public:
    using OperationGroup::OperationGroup;
};

}  // namespace quarzo

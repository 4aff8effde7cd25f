#pragma once

#include "imaging/operations/OperationGroup.h"

namespace quarzo {

// Geometric transforms and effects (flip, resize, rotate, canvas, shadows ...).
// Operations are added here as they are built, each through ImagingObject::applyToImage.
class Effects : public OperationGroup {
  public:
    using OperationGroup::OperationGroup;
};

}  // namespace quarzo

#pragma once

#include "imaging/operations/OperationGroup.h"

namespace quarzo {

// Channel-wise adjustments (RGBA and HSL amounts, alpha lookup tables).
// Operations are added here as they are built, each through ImagingObject::applyToImage.
class Channels : public OperationGroup {
  public:
    using OperationGroup::OperationGroup;
};

}  // namespace quarzo

#pragma once

#include "imaging/operations/OperationGroup.h"

namespace quarzo {

// Drawing of shapes, text and images into the working image.
// Operations are added here as they are built, each through ImagingObject::applyToImage.
class Draw : public OperationGroup {
  public:
    using OperationGroup::OperationGroup;
};

}  // namespace quarzo

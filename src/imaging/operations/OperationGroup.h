#pragma once

namespace quarzo {

class ImagingObject;

// Base of the operation groups (Filters, Effects, Channels, Draw). An operation of a group is a
// method that computes the new image with a plain function and hands it to
// ImagingObject::applyToImage, which records the undo step, reports progress and leaves the
// image unchanged when the operation fails or is cancelled.
class OperationGroup {
  public:
    explicit OperationGroup(ImagingObject& object) : m_object(object) {}
    OperationGroup(const OperationGroup&) = delete;
    OperationGroup& operator=(const OperationGroup&) = delete;

  protected:
    ImagingObject& object() { return m_object; }

  private:
    ImagingObject& m_object;
};

}  // namespace quarzo

#pragma once

#include "platform/scanner/Scanner.h"

namespace quarzo {

// The scanner seam on SANE. The library is initialised while a listing or an opened device
// needs it and left when neither does, so that each use reads the configuration afresh.
class SaneScanner : public Scanner {
  public:
    QList<ScannerDevice> devices() override;
    Result<std::unique_ptr<ScannerSession>> open(const QString& name) override;
};

}  // namespace quarzo

#pragma once

#include "platform/scanner/Scanner.h"

#include <QDialog>

class QListWidget;

namespace quarzo {

// The choice of a scanner among the devices found: "vendor model — name" per line.
class SourceDialog : public QDialog {
    Q_OBJECT
  public:
    SourceDialog(const QList<ScannerDevice>& devices, const QString& selected, QWidget* parent);

    // The device chosen; empty when none is.
    QString chosenName() const;

  private:
    QList<ScannerDevice> m_devices;
    QListWidget* m_list = nullptr;
};

}  // namespace quarzo

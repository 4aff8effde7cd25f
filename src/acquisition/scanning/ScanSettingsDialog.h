#pragma once

#include "platform/scanner/Scanner.h"

#include <QDialog>

class QComboBox;
class QFormLayout;

namespace quarzo {

// "Acquisizione": the few settings of a scan, built from what the device offers and starting
// from its defaults.
class ScanSettingsDialog : public QDialog {
    Q_OBJECT
  public:
    ScanSettingsDialog(const ScanChoices& choices, QWidget* parent);

    ScanSettings settings() const;

  private:
    QComboBox* addRow(QFormLayout& form, const char* name, const QString& caption);
    void followMode();

    ScanChoices m_choices;
    QComboBox* m_mode = nullptr;
    QComboBox* m_resolution = nullptr;
    QComboBox* m_source = nullptr;  // null when the device has one source
    QComboBox* m_depth = nullptr;   // null when the device offers no choice
};

}  // namespace quarzo

/*
 * Shows one list row per device, in the order given, so a row index maps straight back to
 * m_devices; chosenName() turns the current row back into the device's name.
 */
#include "acquisition/scanning/SourceDialog.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarzo {

SourceDialog::SourceDialog(const QList<ScannerDevice>& devices, const QString& selected,
                           QWidget* parent)
    : QDialog(parent), m_devices(devices) {
    setObjectName(QStringLiteral("frmSorgente"));
    setWindowTitle(QStringLiteral("Seleziona origine"));
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstSorgenti"));
    for (const ScannerDevice& device : m_devices)
        m_list->addItem(device.label());
    // Preselects the last device whose name matches `selected`, or the first row when none
    // matches.
    int current = 0;
    for (int i = 0; i < m_devices.size(); ++i)
        if (m_devices[i].name == selected)
            current = i;
    // With no devices there is no row 0, the list has no current row, and chosenName() returns
    // empty.
    m_list->setCurrentRow(current);
    layout->addWidget(m_list);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("Annulla"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cmdAnnulla"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double-click accepts the dialog just as OK does.
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    layout->addWidget(buttons);
}

QString SourceDialog::chosenName() const {
    const int row = m_list->currentRow();
    // The bounds check covers the case of no current row (-1).
    return row >= 0 && row < m_devices.size() ? m_devices[row].name : QString();
}

}  // namespace quarzo

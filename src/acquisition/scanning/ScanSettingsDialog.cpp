/*
 * Builds the scan settings dialog from the choices a device offers. There is one combo per
 * setting, each item carries its enum or number as data, and each combo is preselected on the
 * device default. The source and depth rows exist only when there is more than one option.
 * settings() reads each combo's data back and falls back to the defaults for rows that were not
 * built.
 */
#include "acquisition/scanning/ScanSettingsDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarzo {

namespace {

QString modeCaption(ScanMode mode) {
    switch (mode) {
        case ScanMode::Color:
            return QStringLiteral("Colore");
        case ScanMode::Gray:
            return QStringLiteral("Grigio");
        case ScanMode::LineArt:
            return QStringLiteral("Bianco e nero");
    }
    // This is reached only for a value outside the enum, and gives an empty caption.
    return {};
}

QString sourceCaption(ScanSource source) {
    return source == ScanSource::Feeder ? QStringLiteral("ADF") : QStringLiteral("Piano");
}

}  // namespace

ScanSettingsDialog::ScanSettingsDialog(const ScanChoices& choices, QWidget* parent)
    : QDialog(parent), m_choices(choices) {
    setObjectName(QStringLiteral("frmAcquisizione"));
    setWindowTitle(QStringLiteral("Acquisizione"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    m_mode = addRow(*form, "cmbModalita", QStringLiteral("Modalità:"));
    for (ScanMode mode : m_choices.modes)
        m_mode->addItem(modeCaption(mode), int(mode));
    // findData returns -1 when the default is not among the offered items, so the first item is
    // selected instead.
    m_mode->setCurrentIndex(std::max(0, m_mode->findData(int(m_choices.defaultMode))));

    m_resolution = addRow(*form, "cmbRisoluzione", QStringLiteral("Risoluzione:"));
    for (int dpi : m_choices.resolutions)
        m_resolution->addItem(QStringLiteral("%1 dpi").arg(dpi), dpi);
    m_resolution->setCurrentIndex(std::max(0, m_resolution->findData(m_choices.defaultResolution)));

    // With a single source, or none, no row is built and settings() reports defaultSource.
    if (m_choices.sources.size() > 1) {
        m_source = addRow(*form, "cmbSorgente", QStringLiteral("Sorgente:"));
        for (ScanSource source : m_choices.sources)
            m_source->addItem(sourceCaption(source), int(source));
        m_source->setCurrentIndex(std::max(0, m_source->findData(int(m_choices.defaultSource))));
    }
    if (m_choices.depths.size() > 1) {
        m_depth = addRow(*form, "cmbProfondita", QStringLiteral("Profondità:"));
        for (int depth : m_choices.depths)
            m_depth->addItem(QStringLiteral("%1 bit").arg(depth), depth);
        m_depth->setCurrentIndex(std::max(0, m_depth->findData(m_choices.defaultDepth)));
        // The signal is connected only when a depth row exists; the call that follows sets the
        // box's first enabled state from the preselected mode.
        connect(m_mode, &QComboBox::currentIndexChanged, this, &ScanSettingsDialog::followMode);
        followMode();
    }

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* scan =
        buttons->addButton(QStringLiteral("Acquisisci"), QDialogButtonBox::AcceptRole);
    scan->setObjectName(QStringLiteral("cmdOK"));
    // Making this the default button lets Enter start the scan.
    scan->setDefault(true);
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("Annulla"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cmdAnnulla"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QComboBox* ScanSettingsDialog::addRow(QFormLayout& form, const char* name, const QString& caption) {
    auto* box = new QComboBox(this);
    box->setObjectName(QString::fromLatin1(name));
    form.addRow(caption, box);
    return box;
}

// Line art has one bit whatever the depth box says.
void ScanSettingsDialog::followMode() {
    if (m_depth)
        m_depth->setEnabled(ScanMode(m_mode->currentData().toInt()) != ScanMode::LineArt);
}

ScanSettings ScanSettingsDialog::settings() const {
    ScanSettings settings;
    // The mode's item data is its integer value, cast back here; the source takes the same round
    // trip.
    settings.mode = ScanMode(m_mode->currentData().toInt());
    settings.resolution = m_resolution->currentData().toInt();
    settings.source =
        m_source ? ScanSource(m_source->currentData().toInt()) : m_choices.defaultSource;
    // The depth box's value is returned even when the box is disabled for line art.
    settings.depth = m_depth ? m_depth->currentData().toInt() : m_choices.defaultDepth;
    return settings;
}

}  // namespace quarzo

/*
 * Turns the Filters-menu commands into calls on the working image's Filters object. Each dialog
 * command builds its rows, shows the dialog modally and returns on cancel. It then reads every row
 * into Result values, discards the dialog, and either reports the first failed conversion with
 * RaiseError or passes the values to run. run fetches the filters from the workspace view at call
 * time and shows any failing Status. oilPainting bypasses run and sends its Status to
 * reportDialogStatus, and twoTone takes its colour from the common colour dialog instead of a
 * parameter dialog.
 */
#include "operations/filters/FilterCommands.h"

#include "core/Colors.h"
#include "core/Numbers.h"
#include "imaging/ImagingObject.h"
#include "operations/colour/CommonColourDialog.h"
#include "operations/DialogErrorBox.h"
#include "operations/ParameterDialog.h"
#include "workspace/view/ImageView.h"
#include "workspace/WorkspaceWindow.h"

#include <QComboBox>

namespace quarzo {

namespace {

// Reads a text row as an integer, a byte or a double (the lenient parse of typed numbers,
// integers rounded half to even and checked against their range).
struct RowReader {
    // Borrowed dialog: a RowReader must not outlive it, so every read happens before the dialog is
    // reset.
    const ParameterDialog& dialog;

    // integer and byte give a Result, so a failed conversion is reported rather than applied;
    // number has no failure path, and checked treats any nonzero check value as set.
    Result<int> integer(int row) const { return toInteger(parseLeadingNumber(dialog.text(row))); }
    Result<quint8> byte(int row) const { return toByte(parseLeadingNumber(dialog.text(row))); }
    double number(int row) const { return parseLeadingNumber(dialog.text(row)); }
    bool checked(int row) const { return dialog.checkValue(row) != 0; }
};

// Items of the Mosaico channel list; the selected item's index is what Filters::mosaic receives as
// its mask.
const QStringList kMosaicChannels = {QStringLiteral("Nero"),  QStringLiteral("Rosso"),
                                     QStringLiteral("Verde"), QStringLiteral("Giallo"),
                                     QStringLiteral("Blue"),  QStringLiteral("Magenta"),
                                     QStringLiteral("Cyan"),  QStringLiteral("Bianco")};
// Index of the last item (Bianco) in kMosaicChannels, used as the list's initial selection.
constexpr int kAllChannels = 7;

template <typename T>
std::optional<Error> errorOf(const Result<T>& result) {
    // Empty on success, otherwise the conversion's error.
    return result ? std::nullopt : std::optional<Error>(result.error());
}

// The first failed conversion of a list, if any.
template <typename... Results>
std::optional<Error> firstError(const Results&... results) {
    // Checked in argument order, so when several conversions fail only the leftmost is shown;
    // firstError(low, high) with both bad reports low's error.
    for (const std::optional<Error>& error : {errorOf(results)...})
        if (error)
            return error;
    return std::nullopt;
}

}  // namespace

FilterCommands::FilterCommands(WorkspaceWindow& workspace) : m_workspace(workspace) {}

void FilterCommands::run(const std::function<Status(Filters&)>& filter) {
    // The filters are looked up on each call, so the filter acts on whichever image the view holds
    // at that moment; a failing Status is shown and goes no further.
    if (Status s = filter(m_workspace.view().imaging().filters()); !s)
        WorkspaceWindow::RaiseError(s.error());
}

void FilterCommands::autoBrightness() {
    auto dialog = m_workspace.newParameterDialog(QStringLiteral("AutoBrightness"));
    dialog->AddControl(QStringLiteral("Soglia Inferiore:"), QStringLiteral("8"),
                       ParameterDialog::Text);
    dialog->AddControl(QStringLiteral("Soglia Superiore:"), QStringLiteral("248"),
                       ParameterDialog::Text);
    dialog->AddControl(QStringLiteral("Distribuzione"), false, ParameterDialog::Check);
    dialog->showModal();
    if (dialog->Cancelled())
        return;
    const RowReader rows{*dialog};
    const Result<quint8> low = rows.byte(0);
    const Result<quint8> high = rows.byte(1);
    const bool distribute = rows.checked(2);
    // The values are copied out before the reset, so the error box and the filter both run after
    // the dialog is gone, using only the locals.
    dialog.reset();
    // Both bytes are checked before anything runs, so a bad upper bound also blocks a valid lower
    // one.
    if (std::optional<Error> e = firstError(low, high))
        return WorkspaceWindow::RaiseError(*e);
    // The lambda captures by reference; run calls it before returning, while the locals still
    // exist.
    run([&](Filters& f) { return f.autoBrightness(*low, *high, distribute); });
}

void FilterCommands::emboss() {
    auto dialog = m_workspace.newParameterDialog(QStringLiteral("Goffratura"));
    dialog->AddControl(QStringLiteral("Angolo:"), QStringLiteral("45"), ParameterDialog::Text);
    dialog->AddControl(QStringLiteral("Spessore:"), QStringLiteral("45"), ParameterDialog::Text);
    dialog->AddControl(QStringLiteral("Scarto:"), QStringLiteral("4"), ParameterDialog::Text);
    dialog->AddControl(QStringLiteral("Immagine come texture"), false, ParameterDialog::Check);
    dialog->showModal();
    if (dialog->Cancelled())
        return;
    const RowReader rows{*dialog};
    const Result<int> angle = rows.integer(0);
    const Result<int> depth = rows.integer(1);
    const Result<int> offset = rows.integer(2);
    const bool texture = rows.checked(3);
    dialog.reset();
    if (std::optional<Error> e = firstError(angle, depth, offset))
        return WorkspaceWindow::RaiseError(*e);
    run([&](Filters& f) { return f.emboss(*angle, *depth, *offset, texture); });
}

void FilterCommands::mosaic() {
    auto dialog = m_workspace.newParameterDialog(QStringLiteral("Mosaico"));
    dialog->AddControl(QStringLiteral("Valore X:"), QStringLiteral("10"), ParameterDialog::Text);
    dialog->AddControl(QStringLiteral("Valore Y:"), QStringLiteral("10"), ParameterDialog::Text);
    dialog->AddControl(QStringLiteral("Canali:"), QVariant(), ParameterDialog::List);
    // The list row is created empty; its items are added through the combo afterwards, and then
    // the initial selection is set.
    dialog->cmbCombo(2)->addItems(kMosaicChannels);
    dialog->cmbCombo(2)->setCurrentIndex(kAllChannels);
    dialog->showModal();
    if (dialog->Cancelled())
        return;
    const RowReader rows{*dialog};
    const Result<int> width = rows.integer(0);
    const Result<int> height = rows.integer(1);
    // The selected index itself becomes the mask, with no conversion and no failure case.
    const int mask = dialog->listIndex(2);
    dialog.reset();
    if (std::optional<Error> e = firstError(width, height))
        return WorkspaceWindow::RaiseError(*e);
    run([&](Filters& f) { return f.mosaic(*width, *height, mask); });
}

void FilterCommands::halftone() {
    auto dialog = m_workspace.newParameterDialog(QStringLiteral("Semitono"));
    dialog->AddControl(QStringLiteral("Spessore:"), QStringLiteral("3"), ParameterDialog::Text);
    dialog->AddControl(QStringLiteral("Smooth Dots"), false, ParameterDialog::Check);
    dialog->showModal();
    if (dialog->Cancelled())
        return;
    const RowReader rows{*dialog};
    const Result<int> size = rows.integer(0);
    const bool smooth = rows.checked(1);
    dialog.reset();
    // A single conversion is checked directly, without firstError.
    if (!size)
        return WorkspaceWindow::RaiseError(size.error());
    run([&](Filters& f) { return f.halftone(*size, smooth); });
}

void FilterCommands::tint() {
    auto dialog = m_workspace.newParameterDialog(QStringLiteral("Tinta"));
    dialog->AddControl(QStringLiteral("Tinta [-100..100]:"), QStringLiteral("0"),
                       ParameterDialog::Text);
    dialog->showModal();
    if (dialog->Cancelled())
        return;
    const Result<int> amount = RowReader{*dialog}.integer(0);
    dialog.reset();
    if (!amount)
        return WorkspaceWindow::RaiseError(amount.error());
    run([&](Filters& f) { return f.tint(*amount); });
}

void FilterCommands::saturation() {
    auto dialog = m_workspace.newParameterDialog(QStringLiteral("Saturazione"));
    dialog->AddControl(QStringLiteral("Livello: [0.0..10.0]"), QStringLiteral("1"),
                       ParameterDialog::Text);
    dialog->showModal();
    if (dialog->Cancelled())
        return;
    // There is no error check here: number returns a plain double, so whatever the lenient parse
    // yields is applied.
    const double level = RowReader{*dialog}.number(0);
    dialog.reset();
    run([&](Filters& f) { return f.saturation(level); });
}

void FilterCommands::twoTone() {
    const std::optional<QColor> chosen = CommonColourDialog::choose();
    if (!chosen)
        return;
    run([&](Filters& f) {
        // The chosen QColor is repacked with bgrFromColor and turned into the support object's
        // colour value, with 255 as the second argument.
        return f.twoTone(m_workspace.view().imaging().support().Color(bgrFromColor(*chosen), 255));
    });
}

std::vector<std::vector<double>> FilterCommands::oilPaintingMatrix() {
    constexpr double kColumnValues[] = {-3, -1, 0, 1, 3};
    std::vector<std::vector<double>> matrix;
    // Each value fills a row of three, giving rows {-3,-3,-3}, {-1,-1,-1}, {0,0,0}, {1,1,1} and
    // {3,3,3}, so element (i, j) depends only on i.
    for (double value : kColumnValues)
        matrix.push_back(std::vector<double>(3, value));
    return matrix;
}

void FilterCommands::oilPainting() {
    // Unlike run, this sends the Status to reportDialogStatus instead of RaiseError.
    const Status status = m_workspace.view().imaging().filters().convolve(
        oilPaintingMatrix(), -0.3, 0, QStringLiteral("Oil Painting Filter"));
    reportDialogStatus(status);
}

}  // namespace quarzo

/*
 * Runs the resize command: it asks for width, height, method and whether to keep proportions, then
 * passes them to the imaging effects. While the dialog is open, a rule registered under the
 * command's caption recomputes the other size from the image's proportions. Parse and resize
 * errors go to WorkspaceWindow::RaiseError.
 */
#include "operations/ResizeCommand.h"

#include "core/Numbers.h"
#include "operations/ParameterDialog.h"
#include "platform/Prompts.h"
#include "workspace/view/ImageView.h"
#include "workspace/WorkspaceWindow.h"

#include <QComboBox>
#include <QLineEdit>

namespace quarzo {

ResizeCommand::ResizeCommand(WorkspaceWindow& workspace) : m_workspace(workspace) {
    // The workspace calls the rule with the dialog and the changed row; the control argument is
    // ignored.
    m_workspace.setDialogRule(caption(), [this](ParameterDialog& dialog, QWidget*, int row) {
        return keepProportions(dialog, row);
    });
}

QStringList ResizeCommand::methodNames() {
    // The list index, not the name, is passed to Resize, so order and repeated names set the
    // method numbers.
    return {QStringLiteral("Bi-Lineare"),      QStringLiteral("Bi-Cubico"),
            QStringLiteral("Semplice"),        QStringLiteral("Decimate"),
            QStringLiteral("Default"),         QStringLiteral("Box Filter"),
            QStringLiteral("Triangle Filter"), QStringLiteral("Hamming Filter"),
            QStringLiteral("Triangle Filter"), QStringLiteral("Gaussian Filter"),
            QStringLiteral("Bell Filter"),     QStringLiteral("B-Spline Filter"),
            QStringLiteral("Cubic1 Filter"),   QStringLiteral("Cubic2 Filter"),
            QStringLiteral("Triangle Filter"), QStringLiteral("Lanczos3 Filter"),
            QStringLiteral("Mitchell Filter"), QStringLiteral("Sinc Filter"),
            QStringLiteral("Hermite Filter"),  QStringLiteral("Triangle Filter"),
            QStringLiteral("Hanning Filter"),  QStringLiteral("Catrom Filter")};
}

void ResizeCommand::run() {
    ImagingObject& imaging = m_workspace.view().imaging();
    std::unique_ptr<ParameterDialog> dialog = m_workspace.newParameterDialog(caption());
    dialog->AddControl(QStringLiteral("Larghezza:"), imaging.image().width(),
                       ParameterDialog::Text);
    dialog->AddControl(QStringLiteral("Altezza:"), imaging.image().height(), ParameterDialog::Text);
    dialog->AddControl(QStringLiteral("Metodo:"), QVariant(), ParameterDialog::List);
    dialog->cmbCombo(MethodRow)->addItems(methodNames());
    // Chosen after filling, since filling leaves the list with no selection. m_building is already
    // false here, so this raises ControlChanged.
    dialog->cmbCombo(MethodRow)->setCurrentIndex(kDefaultMethod);
    dialog->AddControl(QStringLiteral("Rispetta le proporzioni:"), true, ParameterDialog::Check);
    dialog->showModal();
    if (dialog->Cancelled())
        return;

    const Result<int> width = toInteger(parseLeadingNumber(dialog->text(WidthRow)));
    const Result<int> height = toInteger(parseLeadingNumber(dialog->text(HeightRow)));
    const int method = dialog->listIndex(MethodRow);
    // Everything needed is copied out first, so the dialog is destroyed before any error is
    // raised.
    dialog.reset();
    if (!width)
        return WorkspaceWindow::RaiseError(width.error());
    if (!height)
        return WorkspaceWindow::RaiseError(height.error());
    if (Status s = imaging.effects().Resize(*width, *height, method); !s)
        WorkspaceWindow::RaiseError(s.error());
}

Status ResizeCommand::keepProportions(ParameterDialog& dialog, int row) const {
    if (row != WidthRow && row != HeightRow)
        return {};
    if (dialog.checkValue(ProportionsRow) == 0)
        return {};
    const quarzo::Image& image = m_workspace.view().imaging().image();
    // Example: an 800x600 image with width edited to 400 gives height 400 x 600 / 800 = 300.
    const double edited = parseLeadingNumber(dialog.text(row));
    // Width row: height = width x H / W; height row: width = height x W / H.
    const double from = row == WidthRow ? image.width() : image.height();
    const double to = row == WidthRow ? image.height() : image.width();
    // An image side of 0 is reported as an error instead of dividing.
    if (from == 0)
        return Error{errors::kDivisionByZero, QStringLiteral("Division by zero"),
                     applicationTitle()};
    // A value that does not convert (too large for an integer) leaves the other box as it is;
    // the conversion on OK reports it.
    const Result<int> other = toInteger(edited * to / from);
    if (!other)
        return {};
    // Writes the computed size into the other size box.
    dialog.txtText(row == WidthRow ? HeightRow : WidthRow)->setText(QString::number(*other));
    return {};
}

}  // namespace quarzo

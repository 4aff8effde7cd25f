#pragma once

#include <QColor>
#include <QDialog>
#include <QList>
#include <QVariant>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quarzo {

// frmDialog: the generic modal dialog that asks a command for its parameters. The command adds
// one row per parameter, shows the dialog, and reads the rows back by number. A fresh dialog is
// made for every command.
class ParameterDialog : public QDialog {
    Q_OBJECT
  public:
    enum ControlType { Text = 0, ColorButton = 1, List = 2, Check = 3, Option = 4 };

    explicit ParameterDialog(QWidget* owner = nullptr);
    ~ParameterDialog() override;

    // Adds the next row: its label (hidden for check and option rows, whose own caption takes
    // `caption`) and its input, with `defaultValue` applied without raising ControlChanged.
    void AddControl(const QString& caption, const QVariant& defaultValue, int controlType);

    int rowCount() const { return int(m_rows.size()); }
    // True when the user left with Cancel, Esc or the close box.
    bool Cancelled() const { return m_cancelled; }

    // The rows' inputs by row number; null when row k is of another type.
    QLabel* lblLabel(int k) const;
    QLineEdit* txtText(int k) const;
    QPushButton* cmdColor(int k) const;
    QComboBox* cmbCombo(int k) const;
    QCheckBox* chkCheck(int k) const;
    QRadioButton* optOption(int k) const;

    // Values by row number.
    QString text(int k) const;
    QColor color(int k) const;
    int listIndex(int k) const;   // -1 when nothing is chosen
    int checkValue(int k) const;  // 0 unchecked, 1 checked
    bool optionValue(int k) const;

    // Shows the dialog modally over its owner; returns when it is hidden.
    void showModal();

  Q_SIGNALS:
    // The user (or code, after building) changed the input of row `index`.
    void ControlChanged(QWidget* control, int index);

  public Q_SLOTS:
    void accept() override;
    void reject() override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    struct Row {
        QLabel* label = nullptr;
        QWidget* input = nullptr;
        int type = Text;
    };
    QWidget* createInput(int k, int type, const QString& caption, const QVariant& defaultValue);
    void chooseColor(QPushButton* button, int k);
    void raiseChanged(QWidget* control, int index);
    void setButtonColor(QPushButton* button, const QColor& color);
    template <typename W>
    W* input(int k, int type) const;

    QList<Row> m_rows;
    QWidget* m_bottom = nullptr;
    bool m_cancelled = false;
    bool m_building = false;
};

}  // namespace quarzo

#pragma once

#include "app/Form.h"

class QComboBox;
class QPushButton;
class QRadioButton;

namespace quarzo {

class CursorReports;
class DataCursor;

// frmCerca, the patient search: finds patients by a part of their surname or first name and
// lists them in the workspace's patient list. Always shown modally over the workspace;
// "Nascondi" is the way out.
class SearchWindow : public Form {
    Q_OBJECT
  public:
    explicit SearchWindow(WindowRegistry& windows);

    void onLoad() override;
    void onActivate() override;
    void onUnload() override;
    // There is no close box.
    void onCloseBox() override {}

    // `RunPatientSearch`: the text of `ComboCerca` in the surname or the name, as chosen.
    void runPatientSearch();
    // "Nascondi": puts the search away and leaves the user in the workspace with no patient.
    void hideSearch();

  private:
    QPushButton* addBigButton(const char* name, const QString& caption, double top);
    void textEdited(const QString& text);

    QRadioButton* m_optionCogno = nullptr;
    QRadioButton* m_optionNome = nullptr;
    QComboBox* m_comboCerca = nullptr;
    DataCursor* m_data1 = nullptr;
    CursorReports* m_reports = nullptr;
};

}  // namespace quarzo

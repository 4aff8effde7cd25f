#pragma once

#include "core/Error.h"
#include "platform/Prompts.h"

#include <QObject>

class QAction;
class QMenu;

namespace quarzo {

class WorkspaceWindow;

// The workspace's File menu: open, new, save as and exit, with the file dialog settings they
// share and the change prompt that guards a new image.
class FileMenu : public QObject {
    Q_OBJECT
  public:
    FileMenu(WorkspaceWindow& workspace, QMenu& menu);

    // Where the open dialog starts: on the file type chosen last, or on "All Images".
    enum class StartType { LastChosen, AllImages };
    // Where the opened file's date goes: into the record card's attributes box while the card
    // holds the workspace's patient, into the card's own record (the card asked), or nowhere.
    enum class FileDate { CurrentPatient, CardRecord, Skip };
    // "&Apri...": every image of the chosen file replaces the image list, as one undo step,
    // and the file's date goes to the current patient's record on the card.
    // True when a file was chosen and loaded.
    bool open(StartType start = StartType::LastChosen, FileDate date = FileDate::CurrentPatient);
    // "&Nuovo...": a new image of the size, colour, alpha and type asked for.
    void newImage();
    // "Salva &con nome...": writes the working image in the format of the chosen file type.
    // True when a file was written.
    bool saveAs();
    // Before a new image replaces the working one: offers to save the changes. False when the
    // user cancels.
    bool changePrompt();

    QAction* saveAsAction() const { return m_saveAs; }
    QAction* exitAction() const { return m_exit; }
    // The separator above "E&sci": the end of the file commands.
    QAction* exitSeparator() const { return m_exitSeparator; }
    // The settings of the file dialog, kept from one use to the next.
    FileDialogRequest& dialog() { return m_dialog; }

    // Errors of the File menu's own handling: the source, a line break, the description.
    static void showError(const Error& error);

  private:
    WorkspaceWindow& m_workspace;
    FileDialogRequest m_dialog;
    QString m_promptPrefix;
    QAction* m_saveAs = nullptr;
    QAction* m_exit = nullptr;
    QAction* m_exitSeparator = nullptr;
};

}  // namespace quarzo

#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>

class QLineEdit;
class QPushButton;
class QTreeWidget;

// Chooses new names for drawing files: one row per file with its current and new name.
// The caller puts the files' full paths into currentNames before showing the dialog;
// after OK both lists hold, row by row, the current and the new file names (names only).
// The dialog renames nothing on disk. A new name that could leave the file's folder
// (a path separator, "." or "..") or is empty is refused with a message.
class CRenameDlg : public QDialog
{
public:
  static constexpr int kDialogId = 197;
  static constexpr int kListId = 1042;
  static constexpr int kRenameId = 1043;
  static constexpr int kNewNameId = 1044;

  explicit CRenameDlg(QWidget* parent = nullptr);

  QStringList currentNames;
  QStringList newNames;

  // The row's new name: the typed text without its leading blanks followed by the
  // current name's extension (from its last dot); empty when the typed text is refused.
  static QString composeNewName(const QString& currentName, const QString& typed);

  QTreeWidget* list() const { return m_list; }
  QLineEdit* newNameEdit() const { return m_newName; }
  int selectedRow() const { return m_selected; }

  // The rename button: the selected row takes the typed name; a refused name leaves it
  // and shows why.
  void renameSelected();
  void accept() override;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void fillRows();
  void selectionChanged();

  QTreeWidget* m_list;
  QLineEdit* m_newName;
  QPushButton* m_rename;
  int m_selected = -1;
  bool m_filled = false;
};

#pragma once
#include "database/ids/QvDbObjectId.h"
#include "database/tables/QvDbXrefGraph.h"
#include "runtime/QvArray.h"

#include <QDialog>
#include <QString>

#include <functional>

class CPQDwgCtrl;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// Lists the drawing's external references (name, state, kind, saved path), marks them
// to be unloaded or reloaded on OK, and lets a reference that was not found point to
// another file (saved at once). The caller unloads and reloads the marked blocks.
class CXrefManagerDlg : public QDialog
{
public:
  static constexpr int kDialogId = 205;
  static constexpr int kListId = 1042;
  static constexpr int kUnloadId = 1076;
  static constexpr int kReloadId = 1077;
  static constexpr int kPathId = 1071;
  static constexpr int kBrowseId = 1033;
  static constexpr int kSavePathId = 1073;
  static constexpr int kStateColumn = 1;
  static constexpr int kTypeColumn = 3;
  static constexpr int kSavedPathColumn = 5;

  // Fills the list from the control's drawing when there is one.
  explicit CXrefManagerDlg(CPQDwgCtrl* control, QWidget* parent = nullptr);

  // The state text of a node status: "Loaded", "Unloaded", ... "Unknown".
  static QString stateText(int status);

  QTreeWidget* list() const { return m_list; }
  QPushButton* button(int id) const;
  QLineEdit* pathEdit() const { return m_path; }
  // The chooser of the browse button; empty for none chosen. The open-file dialog
  // unless replaced.
  void setFileChooser(std::function<QString()> chooser) { m_chooseFile = std::move(chooser); }

  // After OK: the blocks to unload and to reload.
  const QvArray<QvDbObjectId>& unloadIds() const { return m_unload; }
  const QvArray<QvDbObjectId>& reloadIds() const { return m_reload; }

  // The buttons.
  void markSelected(const QString& mark);
  void browse();
  void savePath();
  void accept() override;

private:
  void fill();
  void rowClicked();
  void showNode(QvDbXrefGraphNode* node);
  QvDbXrefGraphNode* nodeOf(int row) const;
  int selectedRow() const;

  CPQDwgCtrl* m_control;
  QvDbXrefGraph m_graph;
  QvDbXrefGraphNode* m_shownNode = nullptr;
  QTreeWidget* m_list;
  QLineEdit* m_path;
  QPushButton* m_unloadButton;
  QPushButton* m_reloadButton;
  QPushButton* m_browseButton;
  QPushButton* m_savePathButton;
  std::function<QString()> m_chooseFile;
  QvArray<QvDbObjectId> m_unload;
  QvArray<QvDbObjectId> m_reload;
};

// Runs the manager on the control's drawing; after OK the marked blocks are unloaded and
// reloaded (their failures are left to the blocks' states) and the drawing is redrawn
// in its view. True after OK.
bool manageXrefs(CPQDwgCtrl& control, QWidget* parent);

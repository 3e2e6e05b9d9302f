#pragma once
#include <QDialog>
#include <QString>

#include <functional>

class QTreeWidget;

// The folders searched for shape and big fonts: the user adds folders through the
// folder chooser and removes the selected ones; OK stores the list as the user's
// "FontPath" (each folder ending in "/" and followed by ";") and gives it to the font
// services of the active drawing control at once.
class CFontFolderDlg : public QDialog
{
public:
  static constexpr int kDialogId = 194;
  static constexpr int kListId = 1036;
  static constexpr int kAddId = 1037;
  static constexpr int kDeleteId = 1038;

  explicit CFontFolderDlg(QWidget* parent = nullptr);

  QTreeWidget* list() const { return m_list; }
  // The chooser the add button asks for a folder; empty for none chosen. The folder
  // dialog unless replaced.
  void setFolderChooser(std::function<QString()> chooser) { m_chooseFolder = std::move(chooser); }

  // The add button: the chosen folder, ending in one "/", goes to the top of the list.
  void addFolder();
  // The delete button: every selected folder goes.
  void deleteSelected();
  void accept() override;

private:
  QTreeWidget* m_list;
  std::function<QString()> m_chooseFolder;
};

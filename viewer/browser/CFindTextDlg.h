#pragma once
#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class TextFinder;

// The dialog of find text: the text, the folder (with a button that picks one), and
// whether a text must equal the search text and whether subfolders are searched too.
class CFindTextDlg : public QDialog
{
public:
  static constexpr int kTextId = 1031;
  static constexpr int kFolderId = 1032;
  static constexpr int kBrowseId = 1033;
  static constexpr int kWholeTextId = 1034;
  static constexpr int kSubfoldersId = 1040;

  // An empty folder starts with the remembered folder of the folder tree.
  explicit CFindTextDlg(const QString& folder, QWidget* parent = nullptr);

  QString findFolder() const;
  // Hands the text and the two options to the finder.
  void configure(TextFinder& finder) const;

  QLineEdit* textEdit() const { return m_text; }
  QLineEdit* folderEdit() const { return m_folder; }
  QCheckBox* wholeTextBox() const { return m_wholeText; }
  QCheckBox* subfoldersBox() const { return m_subfolders; }

  // OK with no text asks for it and keeps the dialog open: an empty text is in every
  // text, so the search would list every drawing that holds one.
  void accept() override;

private:
  QLineEdit* m_text;
  QLineEdit* m_folder;
  QCheckBox* m_wholeText;
  QCheckBox* m_subfolders;
};

#pragma once
#include "viewer/PdfOutput.h"

#include <QDialog>
#include <QImage>
#include <QString>
#include <QWidget>

#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

// A page of the PDF output wizard. Back and Next ask the page where to go: -1 to stay, 0
// to the page before or after it, or the id of the page to go to.
class CPdfWizardPage : public QWidget
{
public:
  explicit CPdfWizardPage(int resourceId, QWidget* parent = nullptr);
  int pageResourceId() const { return m_resourceId; }

  // Before another page is shown or the wizard finishes; false keeps this page.
  virtual bool onKillActive() { return true; }
  virtual void onSetActive() {}
  virtual int onWizardBack() { return 0; }
  virtual int onWizardNext() { return 0; }
  // False refuses the finish.
  virtual bool onWizardFinish() { return true; }

  // A page with a header is shown under the wizard's white band, which carries its
  // title, its subtitle (a newline splits it into two lines) and its picture at the
  // right, cyan pixels transparent (null for none).
  int hasHeader = 0;
  QString headerTitle;
  QString headerSubtitle;
  QImage headerBitmap;

private:
  int m_resourceId;
};

// Where the output goes: one merged file or a folder of one file per item (switching keeps
// the file name aside and brings it back), with or without markups, and the items (the
// drawing's layouts), each checked or not by a click on its icon.
class CPdfOutputPage : public CPdfWizardPage
{
public:
  static constexpr int kPageId = 109;

  explicit CPdfOutputPage(const PdfOutputRequest& request, const QStringList& items, QWidget* parent = nullptr);

  QString outputPath;
  QString fileNamePart;
  int withMarkups = 0;
  int mergeIntoOne = 1;

  // The items whose icon shows them checked.
  QStringList checkedItems() const;
  QTreeWidget* tree() const { return m_tree; }
  void setMerge(bool merge);
  // Takes the fields from the controls.
  void takeFields();

  bool onKillActive() override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void showFields();
  void browse();

  QLineEdit* m_path;
  QCheckBox* m_markups;
  QRadioButton* m_merge;
  QRadioButton* m_separate;
  QTreeWidget* m_tree;
};

// The paper, its orientation, the colours and the resolution of the pages.
class CPdfPageSettingsPage : public CPdfWizardPage
{
public:
  static constexpr int kPageId = 110;

  explicit CPdfPageSettingsPage(const PdfOutputRequest& request, QWidget* parent = nullptr);

  // Into the request; false with a message for a resolution that is not a whole number of
  // 72 to 2400 dots per inch.
  bool takeFields(PdfOutputRequest& request) const;
  bool onKillActive() override;

private:
  QComboBox* m_paper;
  QRadioButton* m_landscape;
  QRadioButton* m_portrait;
  QComboBox* m_colours;
  QLineEdit* m_resolution;
};

// The wizard: its pages one at a time over Back, Next (Finish in its place on the last
// page) and Cancel.
class CPdfWizardDlg : public QDialog
{
public:
  static constexpr int kDialogId = 107;
  static constexpr int kBackId = 12323;
  static constexpr int kNextId = 12324;
  static constexpr int kFinishId = 12325;

  // The output page and the page-settings page, seeded from the request.
  CPdfWizardDlg(const PdfOutputRequest& request, const QStringList& items, QWidget* parent = nullptr);

  PdfOutputRequest request;

  CPdfWizardPage* activePage() const { return m_active; }
  CPdfOutputPage* outputPage() const { return m_output; }
  CPdfPageSettingsPage* settingsPage() const { return m_settings; }
  QPushButton* backButton() const { return m_back; }
  QPushButton* nextButton() const { return m_next; }
  QPushButton* finishButton() const { return m_finish; }

  void back();
  void next();
  void finish();

  // Pixels of the white header band over the pages that have a header.
  int headerHeight = 50;

protected:
  // The etched line under the page area and, for a page with a header, the band.
  void paintEvent(QPaintEvent* event) override;

private:
  // Shows the page in place of the active one; false when the active one refuses to go.
  bool activatePage(CPdfWizardPage* page);
  // The page the answer of Back or Next names from the active one, or null.
  CPdfWizardPage* pageFor(int answer, int direction) const;

  std::vector<CPdfWizardPage*> m_pages;
  CPdfWizardPage* m_active = nullptr;
  CPdfOutputPage* m_output;
  CPdfPageSettingsPage* m_settings;
  QWidget* m_pageArea;
  QPushButton* m_back;
  QPushButton* m_next;
  QPushButton* m_finish;
};

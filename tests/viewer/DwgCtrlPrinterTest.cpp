#include "DwgCtrlTestSupport.h"
#include "PdfPages.h"

#include "viewer/CPrintSettingsDlg.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrinter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The printer path: a printer's page gets what printToDc draws, and the preview asks for
// the same single page.

namespace {

// Answers the modal dialogs as they come up: each is handed to answer, and the names of
// their classes are kept in order. One that answer leaves open is closed after a while.
class ModalAnswers
{
public:
  explicit ModalAnswers(std::function<void(QDialog&)> answer)
      : m_answer(std::move(answer))
  {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible())
        return;
      if (dialog != m_current) {
        m_current = dialog;
        m_ticks = 0;
        seen.push_back(dialog->metaObject()->className());
        m_answer(*dialog);
      } else if (++m_ticks > 200) {
        dialog->reject();
      }
    });
    m_timer.start(10);
  }

  std::vector<std::string> seen;

private:
  std::function<void(QDialog&)> m_answer;
  QTimer m_timer;
  // Null once the dialog is gone, so that a new one at its address counts as new.
  QPointer<QDialog> m_current;
  int m_ticks = 0;
};

TEST_F(DwgCtrlTest, PrintingToAFileWritesTheChosenFileWithoutThePrinterDialog)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("2000/Line.dwg")), 1);
  control.settings().printMarkups = 0;
  TempFolder folder;
  const std::string path = folder.file("to-file.pdf");
  ModalAnswers answers([&](QDialog& dialog) {
    if (auto* settings = dynamic_cast<CPrintSettingsDlg*>(&dialog)) {
      settings->findChild<QCheckBox*>(QStringLiteral("1112"))->setChecked(true);
      settings->accept();
    } else if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
      files->selectFile(QString::fromStdString(path));
      dialog.accept();
    } else {
      dialog.reject();
    }
  });
  control.printDrawing();
  EXPECT_EQ(answers.seen, (std::vector<std::string>{"QDialog", "QFileDialog"}));
  EXPECT_EQ(pdfPageCount(path), 1);
  EXPECT_GE(pdfOperatorCount(pdfStreams(path), "S"), 1);
}

TEST_F(DwgCtrlTest, PrintSetupClosesTheSettingsForThePrintersSetUpAndPrintsNothing)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("2000/Line.dwg")), 1);
  bool setUp = false;
  ModalAnswers answers([&](QDialog& dialog) {
    if (auto* settings = dynamic_cast<CPrintSettingsDlg*>(&dialog))
      settings->findChild<QPushButton*>(QStringLiteral("1052"))->click();
    else {
      setUp = setUp || qobject_cast<QPageSetupDialog*>(&dialog) != nullptr;
      dialog.reject();
    }
  });
  control.printDrawing();
  EXPECT_TRUE(setUp);
  EXPECT_EQ(answers.seen.size(), 2u);
}

TEST_F(DwgCtrlTest, ThePreviewsNextPageAndPageModeButtonsAreOff)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("2000/Line.dwg")), 1);
  std::map<QString, bool> enabled;
  ModalAnswers answers([&](QDialog& dialog) {
    for (QAction* action : dialog.findChildren<QAction*>())
      enabled[action->text()] = action->isEnabled();
    dialog.reject();
  });
  control.printPreview();
  ASSERT_EQ(answers.seen, std::vector<std::string>{"QPrintPreviewDialog"});
  for (const char* text : {"Next page", "Show single page", "Show facing pages"}) {
    ASSERT_TRUE(enabled.count(QString::fromLatin1(text))) << text;
    EXPECT_FALSE(enabled[QString::fromLatin1(text)]) << text;
  }
  EXPECT_TRUE(enabled[QStringLiteral("Zoom in")]);
}

TEST_F(DwgCtrlTest, APrinterToPdfAndThePreviewTakeOneVectorPage)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("2000/Line.dwg")), 1);
  control.settings().printMarkups = 0;
  TempFolder folder;
  const std::string path = folder.file("printer.pdf");
  {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(path));
    ASSERT_TRUE(control.printOnPrinter(printer));
  }
  EXPECT_EQ(pdfPageCount(path), 1);
  const std::string content = pdfStreams(path);
  EXPECT_GE(pdfOperatorCount(content, "S"), 1);
  EXPECT_LT(pdfOperatorCount(content, "re"), 10);
  // Fitted: the line's ink spans the page's printable width less the fit's margin.
  const QImage page = pdfPageImage(path, 100);
  ASSERT_FALSE(page.isNull());
  int left = page.width(), right = -1;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if ((page.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  EXPECT_GT(right - left, page.width() * 3 / 4);

  QPrinter printer(QPrinter::HighResolution);
  QPrintPreviewDialog preview(&printer);
  int pages = 0;
  QObject::connect(&preview, &QPrintPreviewDialog::paintRequested,
                   [&](QPrinter* target) { pages += control.printOnPrinter(*target) ? 1 : 0; });
  preview.show();
  QPrintPreviewWidget* widget = preview.findChild<QPrintPreviewWidget*>();
  ASSERT_TRUE(widget);
  widget->updatePreview();
  EXPECT_GE(pages, 1);
  EXPECT_EQ(widget->pageCount(), 1);
}

} // namespace

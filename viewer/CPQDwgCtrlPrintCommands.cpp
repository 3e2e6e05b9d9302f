#include "viewer/CPQDwgCtrl.h"

#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGdiPdf.h"
#include "viewer/CMainFrame.h"
#include "viewer/COutputDoneDlg.h"
#include "viewer/CPdfWizardDlg.h"
#include "viewer/CPrintSettingsDlg.h"
#include "viewer/CQuovelApp.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrintPreviewDialog>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>

int CPQDwgCtrl::showPrintSettings(bool& previewRequested)
{
  previewRequested = false;
  if (!m_database)
    return 0;
  // The markup tool and the view command end.
  m_shapeTool.setMode(PickPointTool::kNone);
  m_redLineTool.setArmed(false);
  m_services.commandActive = 0;
  CPrintSettingsDlg dialog(m_settings, &m_services.penWidths(), this);
  dialog.printSetup = [this](QWidget* over) {
    QPageSetupDialog setup(&pagePrinter(), over);
    setup.exec();
  };
  dialog.printToFile = m_printToFile;
  if (m_settings.printArea == 2)
    dialog.window = {m_printCorners[0].x, m_printCorners[0].y, m_printCorners[1].x, m_printCorners[1].y};
  {
    const DialogOpenScope dialogOpen;
    if (dialog.exec() != QDialog::Accepted)
      return 0;
  }
  dialog.applyTo(m_settings);
  m_printToFile = dialog.printToFile;
  applyPenTable();
  previewRequested = dialog.previewRequested != 0;
  if (dialog.pickAreaRequested)
    startWindowPick(kPickForPrint);
  return dialog.previewRequested || dialog.pickAreaRequested ? 0 : 1;
}

void CPQDwgCtrl::startWindowPick(int forWhat)
{
  m_windowPick = forWhat;
  m_pickClicks = 0;
  setFocus();
  updateCursor();
}

void CPQDwgCtrl::endWindowPick()
{
  erasePickBand();
  m_windowPick = kPickNone;
  m_pickClicks = 0;
  updateCursor();
}

void CPQDwgCtrl::drawPickBand(POINT to)
{
  const HDC dc = GetDC(m_window);
  if (m_pickBandEnd)
    ViewerServices::drawBandFigure(dc, ViewerServices::kModeZoomWindow, m_pickFirst, *m_pickBandEnd);
  ViewerServices::drawBandFigure(dc, ViewerServices::kModeZoomWindow, m_pickFirst, to);
  ReleaseDC(m_window, dc);
  m_pickBandEnd = to;
  showSurface();
}

void CPQDwgCtrl::erasePickBand()
{
  if (!m_pickBandEnd)
    return;
  const HDC dc = GetDC(m_window);
  ViewerServices::drawBandFigure(dc, ViewerServices::kModeZoomWindow, m_pickFirst, *m_pickBandEnd);
  ReleaseDC(m_window, dc);
  m_pickBandEnd.reset();
  showSurface();
}

bool CPQDwgCtrl::windowPickPress(Qt::MouseButton button, POINT at)
{
  if (!m_windowPick || button == Qt::MiddleButton)
    return false;
  if (button != Qt::LeftButton) {
    endWindowPick();
    return true;
  }
  if (m_pickClicks == 0) {
    m_pickFirst = at;
    m_pickClicks = 1;
    return true;
  }
  const int forWhat = m_windowPick;
  endWindowPick();
  setPickedWindow(m_pickFirst, at);
  if (forWhat == kPickForPrint)
    m_settings.printArea = 2;
  else
    m_imageRequest.area = 1;
  // The final rectangle shows until the dialog shows again, once the click is over.
  drawPickBand(at);
  QTimer::singleShot(0, this, [this, forWhat] {
    erasePickBand();
    if (forWhat == kPickForPrint)
      printDrawing();
    else
      publishImage();
  });
  return true;
}

bool CPQDwgCtrl::windowPickMove(POINT at)
{
  if (!m_windowPick || m_pickClicks != 1)
    return false;
  drawPickBand(at);
  return true;
}

void CPQDwgCtrl::keyPressEvent(QKeyEvent* event)
{
  if (event->key() == Qt::Key_Escape) {
    deselectAllMarkups();
    return;
  }
  QWidget::keyPressEvent(event);
}

QPrinter& CPQDwgCtrl::pagePrinter()
{
  if (!m_printer) {
    m_printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    applyPrinterOrientation();
  }
  return *m_printer;
}

void CPQDwgCtrl::applyPrinterOrientation()
{
  if (m_printer)
    m_printer->setPageOrientation(m_settings.printPortrait ? QPageLayout::Portrait : QPageLayout::Landscape);
}

void CPQDwgCtrl::readPrinterOrientation()
{
  if (m_printer)
    m_settings.printPortrait = m_printer->pageLayout().orientation() == QPageLayout::Portrait ? 1 : 0;
}

bool CPQDwgCtrl::printOnPrinter(QPrinter& printer)
{
  if (!m_database)
    return false;
  beginPrinting();
  const HDC dc = CreatePageDC(&printer);
  const bool printed = dc && printToDc(dc, RECT{0, 0, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)});
  endPrinting();
  if (dc)
    DeleteDC(dc);
  return printed;
}

void CPQDwgCtrl::printSetup()
{
  QPageSetupDialog setup(&pagePrinter(), this);
  const DialogOpenScope dialogOpen;
  setup.exec();
}

void CPQDwgCtrl::printDrawing()
{
  // A preview asked for by the settings prints through its own Print button; closed
  // without printing, it gives the settings back.
  for (bool preview = false; !showPrintSettings(preview);)
    if (!preview || showPrintPreview())
      return;
  QPrinter& printer = pagePrinter();
  if (m_printToFile) {
    QString file;
    {
      const DialogOpenScope dialogOpen;
      file = QFileDialog::getSaveFileName(this, QString(), QString(),
                                          QCoreApplication::translate("CPQDwgCtrl", "PDF (*.pdf)"));
    }
    if (file.isEmpty())
      return;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
  } else {
    printer.setOutputFileName(QString());
    QPrintDialog dialog(&printer, this);
    const DialogOpenScope dialogOpen;
    if (dialog.exec() != QDialog::Accepted)
      return;
  }
  if (!printOnPrinter(printer))
    showMessageBox(QCoreApplication::translate("CPQDwgCtrl", "The drawing could not be printed."));
}

void CPQDwgCtrl::printPreview()
{
  showPrintPreview();
}

bool CPQDwgCtrl::showPrintPreview()
{
  if (!m_database)
    return false;
  pagePrinter().setOutputFileName(QString());
  QPrintPreviewDialog dialog(&pagePrinter(), this);
  connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* page) { printOnPrinter(*page); });
  // One page is printed: no next page, and no one-page or two-page view.
  for (const char* text : {"Next page", "Show single page", "Show facing pages"}) {
    const QString shown = QCoreApplication::translate("QPrintPreviewDialog", text);
    for (QAction* action : dialog.findChildren<QAction*>())
      if (action->text() == shown)
        action->setEnabled(false);
  }
  const DialogOpenScope dialogOpen;
  return dialog.exec() == QDialog::Accepted;
}

void CPQDwgCtrl::publishPdf()
{
  if (!m_database)
    return;
  if (m_pdfRequest.outputPath.isEmpty()) {
    // The drawing's name beside it, or its folder for a file per layout.
    const QFileInfo drawing(m_drawingPath);
    m_pdfRequest.outputPath =
        drawing.absolutePath() +
        (m_pdfRequest.mergeIntoOne ? u'/' + drawing.completeBaseName() + QStringLiteral(".pdf") : QString());
  }
  // Until the files to write are new, or the user agrees to replace them, the wizard
  // shows again with what was chosen.
  bool confirmed = false;
  while (!confirmed) {
    CPdfWizardDlg wizard(m_pdfRequest, drawingLayoutNames(*this), this);
    {
      const DialogOpenScope dialogOpen;
      if (wizard.exec() != CPdfWizardDlg::kFinishId)
        return;
    }
    m_pdfRequest = wizard.request;
    const QStringList files = pdfOutputFiles(*this, m_pdfRequest);
    confirmed = std::all_of(files.begin(), files.end(),
                            [](const QString& file) { return !QFileInfo::exists(file) || askReplaceFile(file); });
  }
  runOutput([this](COutputDoneDlg& done, QString& path) {
    QStringList written;
    const QString failure = writeDrawingPdf(
        *this, m_pdfRequest,
        [&done](const QString& status) {
          done.step(status);
          return true;
        },
        written);
    path = m_pdfRequest.mergeIntoOne || written.isEmpty() ? m_pdfRequest.outputPath : written.front();
    return failure;
  });
}

void CPQDwgCtrl::runOutput(const std::function<QString(COutputDoneDlg& done, QString& path)>& work, bool mailWritten)
{
  const auto mail = [this](const QString& path) {
    if (auto* frame = dynamic_cast<CMainFrame*>(window()))
      frame->mailFile(path);
  };
  COutputDoneDlg done(mail, this);
  const DialogOpenScope dialogOpen;
  done.begin();
  const QScopedValueRollback<std::function<void()>> pump(m_outputPump, [&done] { done.letEventsThrough(); });
  QString path;
  const QString failure = work(done, path);
  done.finish(path, failure);
  if (mailWritten && failure.isEmpty())
    mail(path);
  done.exec();
}

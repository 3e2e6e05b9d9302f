#include "viewer/PdfOutput.h"

#include "database/drawing/QvDbDatabase.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGdiPdf.h"
#include "runtime/QvError.h"
#include "viewer/CPQDwgCtrl.h"
#include "viewer/CPQDwgViewCtrl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPdfWriter>

#include <filesystem>
#include <memory>
#include <system_error>

namespace {

QString translated(const char* text)
{
  return QCoreApplication::translate("PdfOutput", text);
}

// A PDF file written beside its target and renamed over it once complete.
class PdfFile
{
public:
  PdfFile(const QString& path, const PdfOutputRequest& request)
      : m_path(path)
      , m_writing(path + QStringLiteral(".writing"))
      , m_writer(std::make_unique<QPdfWriter>(m_writing))
  {
    m_writer->setResolution(request.dotsPerInch);
    m_writer->setPageLayout(QPageLayout(QPageSize(request.paper),
                                        request.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                        QMarginsF(0, 0, 0, 0)));
    m_dc = CreatePageDC(m_writer.get());
  }
  ~PdfFile()
  {
    if (m_dc)
      DeleteDC(m_dc);
    m_writer.reset();
    std::error_code ignored;
    std::filesystem::remove(m_writing.toStdString(), ignored);
  }
  HDC dc() const { return m_dc; }
  RECT page() const { return RECT{0, 0, GetDeviceCaps(m_dc, HORZRES), GetDeviceCaps(m_dc, VERTRES)}; }
  // Ends the file and puts it in its place; false when that fails.
  bool commit()
  {
    DeleteDC(std::exchange(m_dc, HDC(0)));
    m_writer.reset();
    std::error_code failed;
    std::filesystem::rename(m_writing.toStdString(), m_path.toStdString(), failed);
    return !failed;
  }

private:
  QString m_path;
  QString m_writing;
  std::unique_ptr<QPdfWriter> m_writer;
  HDC m_dc = 0;
};

QString cannotWrite(const QString& path)
{
  return translated("%1 could not be written.").arg(QDir::toNativeSeparators(path));
}

} // namespace

QStringList drawingLayoutNames(CPQDwgCtrl& control)
{
  QStringList names;
  QvDbDatabase* database = control.database();
  if (!database)
    return names;
  names << QStringLiteral("Model");
  try {
    forEachTabbedLayout(*database, [&names](const QString& name, bool) { names << name; });
  } catch (const QvError&) {
  }
  return names;
}

namespace {

QString layoutFilePath(CPQDwgCtrl& control, const PdfOutputRequest& request, const QString& layout)
{
  if (request.mergeIntoOne)
    return request.outputPath;
  return QDir(request.outputPath)
      .filePath(QFileInfo(control.drawingPath()).completeBaseName() + QLatin1Char('-') + layout + QStringLiteral(".pdf"));
}

} // namespace

QStringList pdfOutputFiles(CPQDwgCtrl& control, const PdfOutputRequest& request)
{
  QStringList files;
  for (const QString& layout : request.layouts)
    if (const QString path = layoutFilePath(control, request, layout); !files.contains(path))
      files << path;
  return files;
}

QString writeDrawingPdf(CPQDwgCtrl& control, const PdfOutputRequest& request,
                        const std::function<bool(const QString&)>& step, QStringList& written)
{
  written.clear();
  if (!control.database())
    return translated("No drawing is open.");
  if (request.layouts.isEmpty())
    return translated("No layout was chosen.");
  if (request.outputPath.trimmed().isEmpty())
    return translated("No output file was given.");
  ViewerSettings& settings = control.settings();
  const ViewerSettings kept = settings;
  const QString shownLayout = control.layoutName();
  settings.printFitToPaper = 1;
  settings.printArea = 1;
  settings.printMarkups = request.withMarkups;
  settings.printBlackAndWhite = request.blackAndWhite;
  std::unique_ptr<PdfFile> merged;
  QString failure;
  for (const QString& layout : request.layouts) {
    if (step && !step(translated("Writing %1").arg(layout))) {
      failure = translated("The output was cancelled.");
      break;
    }
    const QString path = layoutFilePath(control, request, layout);
    std::unique_ptr<PdfFile> single;
    if (!request.mergeIntoOne || !merged) {
      (request.mergeIntoOne ? merged : single) = std::make_unique<PdfFile>(path, request);
    } else {
      EndPage(merged->dc());
    }
    PdfFile& file = request.mergeIntoOne ? *merged : *single;
    if (!file.dc()) {
      failure = cannotWrite(path);
      break;
    }
    if (layout != control.layoutName())
      control.switchLayout(layout);
    control.beginPrinting();
    const bool printed = control.printToDc(file.dc(), file.page());
    control.endPrinting();
    if (!printed) {
      failure = translated("The layout %1 could not be drawn.").arg(layout);
      break;
    }
    if (single && !single->commit()) {
      failure = cannotWrite(path);
      break;
    }
    if (single)
      written << path;
  }
  if (merged && failure.isEmpty()) {
    if (merged->commit())
      written << request.outputPath;
    else
      failure = cannotWrite(request.outputPath);
  }
  settings = kept;
  if (!shownLayout.isEmpty() && shownLayout != control.layoutName())
    control.switchLayout(shownLayout);
  return failure;
}

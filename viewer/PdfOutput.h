#pragma once
#include <QPageSize>
#include <QString>
#include <QStringList>

#include <functional>

class CPQDwgCtrl;

// What the PDF output writes: the layouts chosen, into one file of one page each or into
// one file per layout in a folder, on pages of the paper and orientation asked.
struct PdfOutputRequest
{
  // The file when merged, else the folder.
  QString outputPath;
  int mergeIntoOne = 1;
  int withMarkups = 0;
  QStringList layouts;
  QPageSize::PageSizeId paper = QPageSize::A4;
  int landscape = 1;
  int blackAndWhite = 0;
  int dotsPerInch = 300;
};

// The drawing's layouts as its tabs show them: "Model" first, then the paper layouts.
QStringList drawingLayoutNames(CPQDwgCtrl& control);

// The files the request writes for the layouts: the one file when merged, else one per
// layout in the folder, named after the drawing and the layout.
QStringList pdfOutputFiles(CPQDwgCtrl& control, const PdfOutputRequest& request);

// Writes the layouts, each fitted to its page, and shows the layout it had again. step is
// called with a status line before each layout; false from it stops the output. Empty on
// success with the files written in written, else why it failed: a file that cannot be
// written leaves any file of its name as it was (the new one is written beside it and
// renamed over it).
QString writeDrawingPdf(CPQDwgCtrl& control, const PdfOutputRequest& request,
                        const std::function<bool(const QString&)>& step, QStringList& written);
